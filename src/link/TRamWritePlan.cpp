#include "TRamWritePlan.h"

#include "Cp1250.h"
#include "ControllerServices.h"
#include "Error.h"
#include "HexText.h"
#include "LittleEndian.h"

namespace qx {

namespace {

// Byte address of a bit address, checked to lie in RAM with `width` bytes.
int64_t checkedByte(const TRamArea& ram, int64_t bitAddress, int width, std::string_view outOfRange)
{
    const int64_t byte = bitAddress >> 3;
    if (bitAddress < 0 || !ram.holds(byte, width))
        throw Error(std::string(outOfRange) + hexText(uint32_t(byte), 4));
    return byte;
}

void checkAligned(int64_t bitAddress, int bits)
{
    if (bitAddress % bits != 0)
        throw Error(std::string("Nezarovnaný přístup do RAM!"_w));
}

std::vector<uint8_t> le16(uint16_t v)
{
    std::vector<uint8_t> out(2);
    le::put16(out.data(), v);
    return out;
}

std::vector<uint8_t> le32(uint32_t v)
{
    std::vector<uint8_t> out(4);
    le::put32(out.data(), v);
    return out;
}

} // namespace

TRamWritePlan TRamWritePlan::bit(const TRamArea& ram, int64_t bitAddress, int64_t value)
{
    const int64_t byte = checkedByte(ram, bitAddress, 1, "Zápis bitu mimo RAM:"_w);
    if (value != 0 && value != 1)
        throw Error(std::string("Hodnota bitu do RAM mimo rozsah"_w));
    const uint16_t mask = uint16_t(1u << (bitAddress % 16));
    const uint16_t wordOffset = ram.offsetOf(byte & ~int64_t(1));
    if (value == 1)
        return { { { area::kRamOr, wordOffset, le16(mask) } } };
    return { { { area::kRamAnd, wordOffset, le16(uint16_t(~mask)) } } };
}

TRamWritePlan TRamWritePlan::byte(const TRamArea& ram, int64_t bitAddress, int64_t value)
{
    const int64_t byte = checkedByte(ram, bitAddress, 1, "Zápis bajtu mimo RAM:"_w);
    checkAligned(bitAddress, 8);
    const bool odd = (byte & 1) != 0;
    const uint16_t wordOffset = ram.offsetOf(byte & ~int64_t(1));
    const uint16_t keep = odd ? 0x00FF : 0xFF00;
    const uint16_t put = uint16_t((value & 0xFF) << (odd ? 8 : 0));
    return { { { area::kRamAnd, wordOffset, le16(keep) }, { area::kRamOr, wordOffset, le16(put) } } };
}

TRamWritePlan TRamWritePlan::word(const TRamArea& ram, int64_t bitAddress, int64_t value)
{
    const int64_t byte = checkedByte(ram, bitAddress, 2, "Zápis wordu mimo RAM:"_w);
    checkAligned(bitAddress, 16);
    return { { { area::kRam, ram.offsetOf(byte), le16(uint16_t(value)) } } };
}

TRamWritePlan TRamWritePlan::longValue(const TRamArea& ram, int64_t bitAddress, int64_t value)
{
    const int64_t byte = checkedByte(ram, bitAddress, 4, "Zápis longu mimo RAM:"_w);
    checkAligned(bitAddress, 16);
    return { { { area::kRam, ram.offsetOf(byte), le32(uint32_t(value)) } } };
}

TRamWritePlan TRamWritePlan::sized(const TRamArea& ram, int size, int64_t bitAddress, int64_t value)
{
    switch (size) {
    case 1: return bit(ram, bitAddress, value);
    case 8: return byte(ram, bitAddress, value);
    case 16: return word(ram, bitAddress, value);
    case 32: return longValue(ram, bitAddress, value);
    default: throw Error("Unknown item size:" + std::to_string(size));
    }
}

void TRamWritePlan::applyTo(std::span<uint8_t> ram) const
{
    for (const Part& p : parts) {
        if (std::size_t(p.offset) + p.data.size() > ram.size())
            continue;
        for (std::size_t i = 0; i < p.data.size(); ++i) {
            uint8_t& b = ram[p.offset + i];
            switch (p.area) {
            case area::kRamAnd: b &= p.data[i]; break;
            case area::kRamOr: b |= p.data[i]; break;
            default: b = p.data[i]; break;
            }
        }
    }
}

} // namespace qx
