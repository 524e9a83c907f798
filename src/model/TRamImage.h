#pragma once
// The tool's copy of the controller's RAM (the data section), double
// buffered: the display reads values from the front buffer while the
// monitoring worker fills the back buffer on its own thread and then hands
// it over. All access to the front buffer and the swap go through one lock,
// so the display never reads a buffer that is being filled; the back buffer
// belongs to the worker alone between hand-overs.
//
// Writes of single values go to the controller while one is connected, and
// change the front buffer otherwise.

#include "TRamWriter.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qx {

class TRamImage {
public:
    // Sets the data section and clears both buffers (no worker may be running).
    void Reset(int32_t dataStart, int32_t dataSize);
    int32_t DataStart() const;
    int32_t DataSize() const;

    // Values at a bit address (byte address * 8 + bit) read from the front
    // buffer; raise an Error for an address outside the data section or a
    // misaligned one.
    uint32_t ReadBit(int32_t bitAddress) const;
    uint32_t ReadByte(int32_t bitAddress) const;
    uint32_t ReadWord(int32_t bitAddress) const;
    uint32_t ReadLong(int32_t bitAddress) const;
    // Reads a value of 1, 8, 16 or 32 bits; returns false for another size.
    bool Read(int32_t bitAddress, int32_t size, uint32_t& value) const;
    static bool Readable(int32_t size) { return size == 1 || size == 8 || size == 16 || size == 32; }

    void WriteBit(int32_t bitAddress, uint32_t value);
    void WriteByte(int32_t bitAddress, uint32_t value);
    void WriteWord(int32_t bitAddress, uint32_t value);
    void WriteLong(int32_t bitAddress, uint32_t value);
    // Writes a value of 1 (any non-zero value writes 1), 8, 16 or 32 bits;
    // returns false for another size.
    bool Write(int32_t bitAddress, int32_t size, uint32_t value);

    // While a writer is connected, writes go to the controller.
    void Connect(TRamWriter* writer);
    void Disconnect();
    bool IsConnected() const { return writer_.load(std::memory_order_acquire) != nullptr; }

    // Worker side: the buffer to fill, then Publish. The buffer stays valid
    // and untouched by others until the next Publish.
    std::vector<uint8_t>& BackBuffer() { return buffers_[back_]; }
    // Makes the filled back buffer the front buffer and sets "new data",
    // unless the last image has not been taken yet; returns whether it did.
    bool Publish();

    // Display side: whether a fresh image is ready, and taking it.
    bool HasNewData() const { return newData_.load(std::memory_order_acquire); }
    void ClearNewData() { newData_.store(false, std::memory_order_release); }

    int FrontIndex() const;
    // A copy of the front buffer.
    std::vector<uint8_t> Front() const;

private:
    enum Access { Bit, Byte, Word, Long };
    int32_t checked(Access access, bool write, int32_t bitAddress) const;
    void write(Access access, int32_t bitAddress, uint32_t value);

    mutable std::mutex lock_;
    std::vector<uint8_t> buffers_[2];
    int front_ = 0;    // guarded by lock_
    int back_ = 1;     // worker's; changes only in Publish
    int32_t dataStart_ = 0;
    int32_t dataSize_ = 0;
    std::atomic<bool> newData_ { false };
    std::atomic<TRamWriter*> writer_ { nullptr };
};

} // namespace qx
