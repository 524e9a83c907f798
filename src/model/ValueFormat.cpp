/*
 * Turns 32-bit value patterns into display text and back, following a size in bits and a signed
 * format code. formatValue picks a helper by the code's magnitude, treating a code and its
 * negation alike except for the decimal codes. parseValue reads floats and fixed-point numbers
 * with its own parsers, and other text as a plain decimal or, failing that, an expression.
 * valueInRange and clampValue compare signed or unsigned by the sign of the code. The float and
 * fixed parsers report bad text by throwing Error with the text as typed.
 */
#include "ValueFormat.h"

#include "HexText.h"

#include "Error.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>

namespace qx {

namespace {

// Strips only spaces and tabs from both ends; any other whitespace is left in place.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void notAFloat(std::string_view text)
{
    throw Error("'" + std::string(text) + "' is not a valid floating point value");
}

// General format with up to 15 significant digits; the exponent is written
// without "+" and without leading zeros (1E20, 1.5E-7).
std::string formatFloat(int32_t pattern)
{
    // The pattern is reinterpreted, not converted. Widening to double before printing lets 15
    // digits show the float's exact binary value, so 0.1f prints as 0.100000001490116.
    const float f = std::bit_cast<float>(pattern);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", double(f));
    std::string text(buffer);
    const auto e = text.find('E');
    if (e == std::string::npos)
        return text;
    // printf always writes an exponent sign and at least two exponent digits, as 1E+20 or 1.5E-07.
    // Here the sign is kept only when negative, and zeros are stripped down to one digit.
    std::string exponent = text.substr(e + 1);
    std::string sign;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        if (exponent[0] == '-')
            sign = "-";
        exponent.erase(0, 1);
    }
    while (exponent.size() > 1 && exponent[0] == '0')
        exponent.erase(0, 1);
    return text.substr(0, e + 1) + sign + exponent;
}

// Milliseconds as h:m:s.fff. Each larger unit is written only when the value exceeds it, and every
// smaller unit after it is then written too: 61500 gives 1:1.500, 2000 gives 2.0 and 500 gives
// 500.
std::string formatTime(int32_t value)
{
    int64_t v = value;
    std::string t;
    if (v > 3600000) {
        t = std::to_string(v / 3600000) + ":";
        v %= 3600000;
    }
    if (v > 60000 || !t.empty()) {
        t += std::to_string(v / 60000) + ":";
        v %= 60000;
    }
    if (v > 1000 || !t.empty()) {
        t += std::to_string(v / 1000);
        v %= 1000;
        if (v == 0)
            t += ".0";
    }
    // With any larger unit written, the milliseconds become a three-digit fraction; on their own
    // they are written as a plain number.
    if (v != 0 || t.empty()) {
        if (!t.empty()) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%03d", int(v));
            t += std::string(".") + digits;
        } else {
            t = std::to_string(v);
        }
    }
    return t;
}

// Thousandths as a decimal with three fraction digits. 1234 gives 1.234 and -1234 gives -1.234,
// because the sign rides on the whole part and the fraction uses its absolute value.
std::string formatFixed(int32_t value)
{
    const int32_t whole = value / 1000;
    const int32_t part = std::abs(value % 1000);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", int(part));
    std::string text = std::to_string(whole) + "." + digits;
    // A whole part of 0 carries no sign, so -500 would print as 0.500 without this step; with it,
    // -500 gives -0.500.
    if (value < 0 && whole == 0)
        text = "-" + text;
    return text;
}

// Writes the most significant set bit first, with no leading zeros: 5 gives 0b101. Zero is handled
// apart because the loop writes nothing for it.
std::string formatBinary(uint32_t v)
{
    if (v == 0)
        return "0b0";
    std::string digits;
    for (; v != 0; v >>= 1)
        digits.insert(digits.begin(), char('0' + (v & 1)));
    return "0b" + digits;
}

} // namespace

uint32_t sizeMask(int32_t size)
{
    // Both ends are guarded because shifting a 32-bit 1 by 32 or more is undefined; a size of 8
    // gives 0xFF.
    if (size >= 32)
        return 0xFFFFFFFFu;
    if (size <= 0)
        return 0;
    return (uint32_t(1) << size) - 1;
}

std::string formatValue(int32_t value, int32_t size, int32_t format)
{
    // The unsigned view serves the codes that print the raw bit pattern, so -1 in decimal gives
    // 4294967295.
    const uint32_t u = uint32_t(value);
    switch (format) {
    case fmt::kFloat:
    case -fmt::kFloat:
        return formatFloat(value);
    case fmt::kBinary:
    case -fmt::kBinary:
        return formatBinary(u);
    case fmt::kDecimal:
        return std::to_string(u);
    case fmt::kSignedDecimal:
        // Sizes 8 and 16 are sign-extended from their low bits, so the pattern 0xFF at size 8
        // gives -1. Any other size prints the full 32-bit signed value.
        if (size == 8)
            return std::to_string(int(int8_t(uint8_t(u))));
        if (size == 16)
            return std::to_string(int(int16_t(uint16_t(u))));
        return std::to_string(value);
    case fmt::kHex:
    case -fmt::kHex:
        // size / 4 is the number of hex digits in a value of that size, 2 for 8 bits.
        return "0x" + hexText(u, size / 4);
    case fmt::kTime:
    case -fmt::kTime:
        return formatTime(value);
    case fmt::kFixed:
    case -fmt::kFixed:
        return formatFixed(value);
    default:
        // Without a display code, a 1-bit value is 0 or 1 whatever other bits are set; anything
        // else prints signed.
        if (size == 1)
            return value != 0 ? "1" : "0";
        return std::to_string(value);
    }
}

int32_t parseFloatText(std::string_view text)
{
    // from_chars takes no leading plus sign, so it is dropped here. A decimal comma is accepted by
    // turning it into a point.
    std::string t(trimmed(text));
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    for (char& c : t)
        if (c == ',')
            c = '.';
    double d = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d, std::chars_format::general);
    // The whole text must be consumed, so 1.5x fails. from_chars also reads inf and nan, which the
    // finiteness check turns away.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(d))
        notAFloat(text);
    const float f = float(d);
    // Checked again after narrowing, so only a value that is finite as a float is stored.
    if (!std::isfinite(f))
        notAFloat(text);
    return std::bit_cast<int32_t>(f);
}

int32_t parseFixedText(std::string_view text)
{
    // Exact decimal arithmetic, so that 1.001 gives 1001 and not 1000.
    const std::string_view t = trimmed(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    std::string digits;
    std::size_t wholeDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        digits += t[i++], ++wholeDigits;
    if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            digits += t[i++];
    }
    if (digits.empty())
        notAFloat(text);
    int64_t exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            negativeExponent = t[i++] == '-';
        // An e with no digits after it, or with only a sign, is not a number.
        if (i >= t.size())
            notAFloat(text);
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            exponent = exponent * 10 + (t[i++] - '0');
            // Capping the exponent keeps the accumulation from overflowing; any larger exponent
            // would be out of range anyway.
            if (exponent > 100000)
                notAFloat(text);
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != t.size())
        notAFloat(text);

    // The value in thousandths is the digit string cut after this many digits.
    int64_t point = int64_t(wholeDigits) + exponent + 3;
    // Leading zeros are dropped, and each one moves the cut one place left. Tracing 0.05: the
    // digits are 005 with one whole digit, so point is 4; dropping two zeros leaves 5 with point
    // 2, read as 50. For 1.2345 the cut after 4 digits gives 1234.
    std::size_t first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first, --point;
    digits.erase(0, first);
    int64_t v = 0;
    // If no digits are left after the zeros, or the cut falls at or before the first digit, the
    // value is under one thousandth and truncates to 0.
    if (!digits.empty() && point > 0) {
        // More than 11 digits before the cut, with a nonzero first digit, cannot fit 32 bits. The
        // cap also keeps the int64 accumulation far from overflow.
        if (point > 11)
            notAFloat(text);
        for (int64_t k = 0; k < point; ++k)
            v = v * 10 + (k < int64_t(digits.size()) ? digits[std::size_t(k)] - '0' : 0);
    }
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        notAFloat(text);
    return int32_t(v);
}

int32_t parseValue(std::string_view text, int32_t format, const NameResolver& resolver)
{
    if (format == fmt::kFloat || format == -fmt::kFloat)
        return parseFloatText(text);
    if (format == fmt::kFixed || format == -fmt::kFixed)
        return parseFixedText(text);
    // Plain decimals are read directly: unsigned 32-bit values are written
    // above 2147483647 and signed ones down to -2147483648, which the
    // expression language does not take.
    std::string_view t = trimmed(text);
    const bool negative = !t.empty() && t.front() == '-';
    if (negative)
        t.remove_prefix(1);
    // Up to 10 digits are read into 64 bits: 4294967295 becomes the pattern of -1, and -1 stays
    // -1. Longer or out-of-range numbers, and any other text, go to evaluate with the original
    // text.
    if (!t.empty() && t.size() <= 10 && t.find_first_not_of("0123456789") == std::string_view::npos) {
        int64_t v = 0;
        for (char c : t)
            v = v * 10 + (c - '0');
        if (negative)
            v = -v;
        if (v >= INT32_MIN && v <= int64_t(0xFFFFFFFFu))
            return int32_t(uint32_t(uint64_t(v)));
    }
    return evaluate(text, resolver);
}

bool valueInRange(int32_t value, int32_t low, int32_t high, int32_t format)
{
    // A negative code compares signed; otherwise both sides are viewed unsigned. With low -10 and
    // high 10, the value 5 is inside when signed but outside when unsigned, where low becomes
    // 4294967286.
    if (format < 0)
        return value >= low && value <= high;
    return uint32_t(value) >= uint32_t(low) && uint32_t(value) <= uint32_t(high);
}

int32_t clampValue(int32_t value, int32_t low, int32_t high, int32_t format)
{
    // A bound is returned in its int32 form, so the result keeps the same pattern under either
    // comparison.
    if (format < 0)
        return value < low ? low : value > high ? high : value;
    const uint32_t u = uint32_t(value);
    return u < uint32_t(low) ? low : u > uint32_t(high) ? high : value;
}

} // namespace qx
