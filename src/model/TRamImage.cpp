/*
 * Turns bit addresses into offsets within the data section, checking the range and alignment of
 * each access. Values are read as little-endian from the front buffer. Writes go to the connected
 * writer, or into the front buffer when none is connected. Reset, the reads, the local writes and
 * Publish all hold the same lock.
 */
#include "TRamImage.h"

#include "Cp1250.h"
#include "Error.h"
#include "HexText.h"
#include "LittleEndian.h"
#include "TRamArea.h"
#include "ValueFormat.h"

#include <array>
#include <string_view>

namespace qx {

namespace {

struct AccessTexts {
    int width;          // bytes
    int alignment;      // bits
    std::string_view readOutside;
    std::string_view writeOutside;
};

// Indexed by the Access enum, so the order here must match Bit, Byte, Word, Long. Word and long
// values need only 16-bit alignment.
constexpr std::array<AccessTexts, 4> kAccess = { {
    { 1, 1, "Čtení bitu mimo RAM:"_w, "Zápis bitu mimo RAM:"_w },
    { 1, 8, "Čtení bajtu mimo RAM:"_w, "Zápis bajtu mimo RAM:"_w },
    { 2, 16, "Čtení wordu mimo RAM:"_w, "Zápis wordu mimo RAM:"_w },
    { 4, 16, "Čtení longu mimo RAM:"_w, "Zápis longu mimo RAM:"_w },
} };

std::string addressText(int32_t byteAddress) { return hexText(uint32_t(byteAddress), 4); }

} // namespace

void TRamImage::Reset(int32_t dataStart, int32_t dataSize)
{
    std::lock_guard guard(lock_);
    dataStart_ = dataStart;
    // A negative size gives an empty section, and every later access fails the range check.
    dataSize_ = dataSize < 0 ? 0 : dataSize;
    for (auto& buffer : buffers_)
        buffer.assign(std::size_t(dataSize_), 0);
    front_ = 0;
    back_ = 1;
    newData_.store(false, std::memory_order_release);
}

int32_t TRamImage::DataStart() const
{
    std::lock_guard guard(lock_);
    return dataStart_;
}

int32_t TRamImage::DataSize() const
{
    std::lock_guard guard(lock_);
    return dataSize_;
}

int32_t TRamImage::checked(Access access, bool write, int32_t bitAddress) const
{
    const AccessTexts& texts = kAccess[access];
    // For example, bit address 83 is byte 10, bit 3. With a dataStart of 8 the offset returned is
    // 2, and ReadBit takes (b[2] >> 3) & 1.
    const int32_t byteAddress = bitAddress >> 3;
    // The whole value must lie inside the section, not only its first byte.
    if (!TRamArea { uint32_t(dataStart_), uint32_t(dataSize_) }.holds(byteAddress, texts.width))
        throw Error(std::string(write ? texts.writeOutside : texts.readOutside) + addressText(byteAddress));
    // The alignment check comes after the range check, so an outside address reports the range
    // error first. A word at bit address 80 passes, and one at 88 fails because 88 % 16 = 8.
    if (bitAddress % texts.alignment != 0) {
        if (write)
            throw Error(std::string("Nezarovnaný přístup do RAM!"_w));
        throw Error(std::string("Nezarovnaný přístup do RAM:"_w) + addressText(byteAddress));
    }
    return byteAddress - dataStart_;
}

uint32_t TRamImage::ReadBit(int32_t bitAddress) const
{
    std::lock_guard guard(lock_);
    const int32_t at = checked(Bit, false, bitAddress);
    return (buffers_[front_][std::size_t(at)] >> (bitAddress & 7)) & 1u;
}

uint32_t TRamImage::ReadByte(int32_t bitAddress) const
{
    std::lock_guard guard(lock_);
    const int32_t at = checked(Byte, false, bitAddress);
    return buffers_[front_][std::size_t(at)];
}

uint32_t TRamImage::ReadWord(int32_t bitAddress) const
{
    std::lock_guard guard(lock_);
    const auto at = std::size_t(checked(Word, false, bitAddress));
    const auto& b = buffers_[front_];
    return le::get16(&b[at]);
}

uint32_t TRamImage::ReadLong(int32_t bitAddress) const
{
    std::lock_guard guard(lock_);
    const auto at = std::size_t(checked(Long, false, bitAddress));
    const auto& b = buffers_[front_];
    return le::get32(&b[at]);
}

// An unsupported size returns false without reading anything. Range and alignment errors still
// propagate as exceptions from the Read methods.
bool TRamImage::Read(int32_t bitAddress, int32_t size, uint32_t& value) const
{
    switch (size) {
    case 1: value = ReadBit(bitAddress); return true;
    case 8: value = ReadByte(bitAddress); return true;
    case 16: value = ReadWord(bitAddress); return true;
    case 32: value = ReadLong(bitAddress); return true;
    default: return false;
    }
}

void TRamImage::write(Access access, int32_t bitAddress, uint32_t value)
{
    static constexpr TRamWrite::Kind kKinds[] = { TRamWrite::Kind::Bit, TRamWrite::Kind::Byte, TRamWrite::Kind::Word,
        TRamWrite::Kind::Long };
    TRamWrite request;
    request.kind = kKinds[access];
    request.bitAddress = bitAddress;
    request.value = value;
    TRamWriter* writer = nullptr;
    {
        std::lock_guard guard(lock_);
        const auto at = std::size_t(checked(access, true, bitAddress));
        // WriteBit passes its value unchanged, so a value of 2 raises this error.
        if (access == Bit && value > 1)
            throw Error("Hodnota bitu do RAM mimo rozsah");
        // The writer is read under the lock, but its Write runs after the lock is released, so the
        // display and worker are not blocked while it runs. While connected, the front buffer is
        // left unchanged.
        writer = writer_.load(std::memory_order_acquire);
        request.dataStart = dataStart_;
        if (!writer) {
            // Not connected: the write changes the front image.
            auto& b = buffers_[front_];
            if (access == Bit) {
                const auto mask = uint8_t(1u << (bitAddress & 7));
                b[at] = value != 0 ? uint8_t(b[at] | mask) : uint8_t(b[at] & ~mask);
            } else if (access == Byte) {
                b[at] = uint8_t(value);
            } else if (access == Word) {
                le::put16(&b[at], uint16_t(value));
            } else {
                le::put32(&b[at], value);
            }
            return;
        }
    }
    writer->Write(request);
}

void TRamImage::WriteBit(int32_t bitAddress, uint32_t value) { write(Bit, bitAddress, value); }

// Only the low byte is kept, so 0x1FF writes 0xFF.
void TRamImage::WriteByte(int32_t bitAddress, uint32_t value) { write(Byte, bitAddress, value & 0xFFu); }

void TRamImage::WriteWord(int32_t bitAddress, uint32_t value) { write(Word, bitAddress, value & 0xFFFFu); }

void TRamImage::WriteLong(int32_t bitAddress, uint32_t value) { write(Long, bitAddress, value); }

bool TRamImage::Write(int32_t bitAddress, int32_t size, uint32_t value)
{
    switch (size) {
    // Every non-zero value is turned into 1, so WriteBit's range check cannot fail from this path.
    case 1: WriteBit(bitAddress, value != 0 ? 1 : 0); return true;
    case 8: WriteByte(bitAddress, value); return true;
    case 16: WriteWord(bitAddress, value); return true;
    case 32: WriteLong(bitAddress, value); return true;
    default: return false;
    }
}

void TRamImage::Connect(TRamWriter* writer) { writer_.store(writer, std::memory_order_release); }

void TRamImage::Disconnect() { writer_.store(nullptr, std::memory_order_release); }

bool TRamImage::Publish()
{
    std::lock_guard guard(lock_);
    // While the last published image is still flagged as new, there is no swap. The back buffer
    // stays with the worker, which may refill it and try again.
    if (newData_.load(std::memory_order_acquire))
        return false;
    std::swap(front_, back_);
    newData_.store(true, std::memory_order_release);
    return true;
}

int TRamImage::FrontIndex() const
{
    std::lock_guard guard(lock_);
    return front_;
}

// A copy is returned so the caller can keep it after a later Publish swaps the buffers.
std::vector<uint8_t> TRamImage::Front() const
{
    std::lock_guard guard(lock_);
    return buffers_[front_];
}

} // namespace qx
