#pragma once
// The checksums of the descriptor block: a CRC-16 (polynomial 0xB599, most
// significant bit first, no reflection, no final XOR) carried on over
// several images, and a plain 32-bit byte sum.

#include <cstddef>
#include <cstdint>

namespace qx {

inline constexpr uint16_t kCrcPolynomial = 0xB599;

// Continues the CRC over `size` bytes.
uint16_t crc16(uint16_t crc, const uint8_t* data, std::size_t size);

// Adds every byte to the sum (modulo 2^32).
uint32_t byteSum(uint32_t sum, const uint8_t* data, std::size_t size);

} // namespace qx
