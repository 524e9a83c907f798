#include "Checksum.h"

#include <array>

namespace qx {

namespace {

// The CRC of each byte value, a byte at a time instead of a bit at a time.
constexpr auto kCrcTable = [] {
    std::array<uint16_t, 256> table {};
    for (unsigned b = 0; b < 256; ++b) {
        auto crc = uint16_t(b << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ kCrcPolynomial : crc << 1);
        table[b] = crc;
    }
    return table;
}();

} // namespace

uint16_t crc16(uint16_t crc, const uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        crc = uint16_t((crc << 8) ^ kCrcTable[uint8_t((crc >> 8) ^ data[i])]);
    return crc;
}

uint32_t byteSum(uint32_t sum, const uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        sum += data[i];
    return sum;
}

} // namespace qx
