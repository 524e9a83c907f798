#include "Checksum.h"

namespace qx {

uint16_t crc16(uint16_t crc, const uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        crc = uint16_t(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ kCrcPolynomial : crc << 1);
    }
    return crc;
}

uint32_t byteSum(uint32_t sum, const uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        sum += data[i];
    return sum;
}

} // namespace qx
