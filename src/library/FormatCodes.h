#pragma once
// Display format codes of values. The sign of a code marks the value as
// signed; its magnitude picks the display.

#include <cstdint>

namespace qx::fmt {

inline constexpr int32_t kDefault = 0;
inline constexpr int32_t kFloat = 1;
inline constexpr int32_t kBinary = 2;
inline constexpr int32_t kDecimal = 10;
inline constexpr int32_t kSignedDecimal = -10;
inline constexpr int32_t kHex = 16;
inline constexpr int32_t kTime = 60;     // milliseconds
inline constexpr int32_t kFixed = 1000;  // thousandths

// The display a code picks, whatever its sign.
constexpr int32_t kind(int32_t format) { return format < 0 ? -format : format; }

} // namespace qx::fmt
