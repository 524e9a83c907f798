#pragma once
// Values of items and links: 32-bit patterns whose meaning is given by a size
// in bits (1, 8, 16 or 32) and a signed format code. The sign of the code
// marks the value as signed; its magnitude picks the display:
//   0 default, 1 float, 2 binary, 10 decimal, 16 hexadecimal, 60 time (ms),
//   1000 fixed point (thousandths).

#include "FormatCodes.h"
#include "TTokens.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

// The text of a value of the given size and format code.
std::string formatValue(int32_t value, int32_t size, int32_t format);

// Text typed for a value of the given format: floats and fixed-point numbers
// as decimal numbers, everything else as an expression (names resolved by the
// resolver, when given). A plain decimal number up to 4294967295 is taken as
// its 32-bit pattern, as is a negative one down to -2147483648.
int32_t parseValue(std::string_view text, int32_t format, const NameResolver& resolver = {});

// A decimal number as the bit pattern of the nearest single-precision float.
int32_t parseFloatText(std::string_view text);
// A decimal number in thousandths, truncated toward zero (1.2345 -> 1234).
int32_t parseFixedText(std::string_view text);


// Whether low <= v <= high, compared unsigned for a format code of 0 or above
// and signed for a negative one.
bool valueInRange(int32_t value, int32_t low, int32_t high, int32_t format);
// The value moved to the nearer bound when it is outside (same comparison).
int32_t clampValue(int32_t value, int32_t low, int32_t high, int32_t format);

// The low `size` bits (all 32 for a size of 32 or more).
uint32_t sizeMask(int32_t size);

} // namespace qx
