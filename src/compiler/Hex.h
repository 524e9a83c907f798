#pragma once
// Byte and 24-bit address texts of the images, listings and messages.

#include "HexText.h"

#include <cstdint>
#include <string>

namespace qx {

inline std::string hex2(uint32_t value) { return hexText(value & 0xFF, 2); }
inline std::string hex6(int32_t value) { return hexText(uint32_t(value), 6); }

} // namespace qx
