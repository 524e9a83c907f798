#pragma once
// One memory image: a byte-exact copy of one region of the controller's
// 24-bit address space. Bytes never written read 0xFF; words and longs are
// stored least significant byte first. Every access outside the image raises
// "Memory " + name + ": Bad addr=" + the address and changes nothing.

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

class TEPROM {
public:
    TEPROM() = default;
    TEPROM(std::string name, int32_t base, int32_t length) { Create(std::move(name), base, length); }

    // Allocates the buffer and resets.
    void Create(std::string name, int32_t base, int32_t length);
    // Fills 0xFF and puts the write pointer at the base.
    void Reset();

    void WriteByte(int32_t address, int32_t value);
    void WriteWord(int32_t address, int32_t value);
    void WriteLong(int32_t address, int32_t value);
    uint8_t ReadByte(int32_t address) const;
    uint16_t ReadWord(int32_t address) const;
    int32_t ReadLong(int32_t address) const;

    // Appends at the write pointer and advances it.
    void AppendByte(int32_t value);

    bool contains(int32_t address) const { return address >= base && address - base < length; }
    int32_t end() const { return base + length; }
    // Bytes between the base and the write pointer.
    int32_t used() const { return wrPtr - base; }
    // The buffer from the base; length bytes.
    const std::vector<uint8_t>& bytes() const { return buffer; }

    std::string name;
    int32_t base = 0;
    int32_t length = 0;
    int32_t wrPtr = 0; // controller address of the next byte to append

private:
    std::size_t offset(int32_t address, int32_t size) const;

    std::vector<uint8_t> buffer;
};

} // namespace qx
