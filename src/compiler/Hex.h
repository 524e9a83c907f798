#pragma once
// Upper-case hexadecimal texts as the images, listings and messages show
// them.

#include <cstdint>
#include <string>

namespace qx {

// value in hexadecimal with at least `digits` digits (more when needed).
inline std::string hexText(uint32_t value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (int(out.size()) < digits)
        out.insert(0, std::size_t(digits) - out.size(), '0');
    return out;
}

inline std::string hex2(uint32_t value) { return hexText(value & 0xFF, 2); }
inline std::string hex6(int32_t value) { return hexText(uint32_t(value), 6); }

} // namespace qx
