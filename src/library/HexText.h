#pragma once
// Upper-case hexadecimal texts as messages, listings and values show them.

#include <cstdint>
#include <string>

namespace qx {

// The value in hexadecimal with at least `digits` digits (more when needed).
std::string hexText(uint32_t value, int digits);

} // namespace qx
