#include "Error.h"
#include "ValueFormat.h"

#include <gtest/gtest.h>

#include <bit>

using namespace qx;

namespace {

int32_t floatBits(float f) { return std::bit_cast<int32_t>(f); }

std::string parseError(const char* text, int32_t format)
{
    try {
        parseValue(text, format);
    } catch (const Error& e) {
        return e.message();
    }
    return "<no error>";
}

} // namespace

TEST(ValueFormat, EveryFormat)
{
    struct Case {
        int32_t value, size, format;
        const char* text;
    };
    const Case cases[] = {
        { 255, 8, 16, "0xFF" }, { 10, 16, 16, "0x000A" }, { 10, 32, -16, "0x0000000A" }, { 1, 1, 16, "0x1" },
        { 5, 8, 2, "0b101" }, { 0, 8, 2, "0b0" }, { -1, 32, -2, "0b11111111111111111111111111111111" },
        { 255, 8, -10, "-1" }, { 255, 8, 10, "255" }, { 0x8000, 16, -10, "-32768" }, { 0x1FF, 8, -10, "-1" },
        { -1, 32, 10, "4294967295" }, { -1, 32, -10, "-1" },
        { 1500, 32, 1000, "1.500" }, { -1500, 32, 1000, "-1.500" }, { -5, 32, 1000, "-0.005" },
        { -234, 32, -1000, "-0.234" }, { -1234, 32, 1000, "-1.234" }, { 0, 32, 1000, "0.000" },
        { 3723004, 32, 60, "1:2:3.004" }, { 1000, 32, 60, "1000" }, { 1001, 32, 60, "1.001" },
        { 65000, 32, 60, "1:5.0" }, { 3600000, 32, -60, "60:0.0" }, { 0, 32, 60, "0" }, { -5, 32, 60, "-5" },
        { floatBits(1.5f), 32, 1, "1.5" }, { floatBits(-0.1f), 32, -1, "-0.100000001490116" },
        { floatBits(1e20f), 32, 1, "1.00000002004088E20" }, { floatBits(2.5e-7f), 32, 1, "2.49999999368811E-7" },
        { 7, 1, 0, "1" }, { 0, 1, 0, "0" }, { -5, 32, 0, "-5" }, { 300, 8, 0, "300" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.value, c.size, c.format), c.text) << c.value << " " << c.size << " " << c.format;
}

TEST(ValueFormat, ParsesByFormat)
{
    struct Case {
        const char* text;
        int32_t format;
        int32_t value;
    };
    const Case cases[] = {
        { "1.2345", 1000, 1234 }, { "1.001", 1000, 1001 }, { "-1.2345", -1000, -1234 }, { " 2 ", 1000, 2000 },
        { "1,5", 1000, 1500 }, { "1e3", 1000, 1000000 }, { "-2147483.648", 1000, INT32_MIN },
        { "1.5", 1, floatBits(1.5f) }, { "1,5", -1, floatBits(1.5f) }, { "-1e-3", 1, floatBits(-1e-3f) },
        { "0x10", 16, 16 }, { "0b101", 2, 5 }, { "1:30", 60, 90000 }, { "2+3*4", 10, 14 },
        { "4294967295", 10, -1 }, { "-2147483648", -10, INT32_MIN }, { "-5", 10, -5 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseValue(c.text, c.format), c.value) << c.text;

    EXPECT_EQ(parseError("abc", 1000), "'abc' is not a valid floating point value");
    EXPECT_EQ(parseError("1.5x", 1), "'1.5x' is not a valid floating point value");
    EXPECT_EQ(parseError("", 1), "'' is not a valid floating point value");
    EXPECT_EQ(parseError("1e39", 1), "'1e39' is not a valid floating point value");
    EXPECT_EQ(parseError("3000000", 1000), "'3000000' is not a valid floating point value");
    EXPECT_NE(parseError("nonsense", 10), "<no error>");
}

// Every value a format writes reads back as the same value, so that scheme
// files keep what was shown.
TEST(ValueFormat, FormattedValuesReadBack)
{
    const int32_t values[] = { 0, 1, 5, 255, 1000, 1001, 65000, 3723004, 65535, -1, -5, -1500, 123456789, INT32_MIN,
        INT32_MAX };
    for (int32_t format : { 0, 2, -2, 10, -10, 16, -16, 60, -60, 1000, -1000 })
        for (int32_t v : values) {
            const std::string text = formatValue(v, 32, format);
            EXPECT_EQ(parseValue(text, format), v) << format << " " << text;
        }
    for (float f : { 0.0f, 1.5f, -0.1f, 3.14159f, 1e20f, 2.5e-7f, -123456.7f }) {
        const std::string text = formatValue(floatBits(f), 32, 1);
        EXPECT_EQ(parseValue(text, 1), floatBits(f)) << text;
    }
}

TEST(ValueFormat, RangeComparesBySign)
{
    struct Case {
        int32_t value, low, high, format;
        bool inside;
        int32_t clamped;
    };
    const Case cases[] = {
        // -5 as an unsigned number is 4294967291: above 100, so it becomes 100, not 0.
        { -5, 0, 100, 10, false, 100 },
        { -5, -100, 100, -10, true, -5 },
        { -500, -100, 100, -10, false, -100 },
        { 300, 0, 255, 0, false, 255 },
        { -1, 0, -1, 10, true, -1 },
        { INT32_MIN, INT32_MIN, INT32_MAX, -10, true, INT32_MIN },
        { 3, 5, 9, 16, false, 5 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valueInRange(c.value, c.low, c.high, c.format), c.inside) << c.value;
        EXPECT_EQ(clampValue(c.value, c.low, c.high, c.format), c.clamped) << c.value;
    }
}
