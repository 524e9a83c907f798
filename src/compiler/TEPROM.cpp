#include "TEPROM.h"

#include "Error.h"
#include "Hex.h"
#include "LittleEndian.h"

#include <algorithm>

namespace qx {

void TEPROM::Create(std::string n, int32_t b, int32_t l)
{
    name = std::move(n);
    base = b;
    length = l < 0 ? 0 : l;
    buffer.assign(std::size_t(length), 0xFF);
    Reset();
}

void TEPROM::Reset()
{
    std::fill(buffer.begin(), buffer.end(), uint8_t(0xFF));
    wrPtr = base;
}

std::size_t TEPROM::offset(int32_t address, int32_t size) const
{
    const int64_t off = int64_t(address) - base;
    if (off < 0 || off + size > length)
        throw Error("Memory " + name + ": Bad addr=" + hex6(address));
    return std::size_t(off);
}

void TEPROM::WriteByte(int32_t address, int32_t value)
{
    buffer[offset(address, 1)] = uint8_t(value);
}

void TEPROM::WriteWord(int32_t address, int32_t value)
{
    le::put16(&buffer[offset(address, 2)], uint16_t(value));
}

void TEPROM::WriteLong(int32_t address, int32_t value)
{
    le::put32(&buffer[offset(address, 4)], uint32_t(value));
}

uint8_t TEPROM::ReadByte(int32_t address) const
{
    return buffer[offset(address, 1)];
}

uint16_t TEPROM::ReadWord(int32_t address) const
{
    return le::get16(&buffer[offset(address, 2)]);
}

int32_t TEPROM::ReadLong(int32_t address) const
{
    return int32_t(le::get32(&buffer[offset(address, 4)]));
}

void TEPROM::AppendByte(int32_t value)
{
    WriteByte(wrPtr, value);
    ++wrPtr;
}

} // namespace qx
