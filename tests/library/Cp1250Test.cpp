#include "Cp1250.h"
#include "Error.h"
#include "TextFile.h"

#include <gtest/gtest.h>

using namespace qx;

TEST(Cp1250, LiteralIsConvertedAtCompileTime)
{
    constexpr std::string_view s = "Neuzavřené"_w;
    static_assert(s.size() == 10);
    EXPECT_EQ(s, std::string_view("Neuzav\xF8\x65n\xE9", 10));
}

TEST(Cp1250, EveryByteSurvivesUnicodeRoundTrip)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(char(b));
    EXPECT_EQ(fromUnicode(toUnicode(all)), all);
    EXPECT_EQ(toUnicode("\x8A\x9E"), QString::fromUtf8("Šž"));
    EXPECT_EQ(fromUtf8("Příliš žluťoučký kůň"), std::string("Příliš žluťoučký kůň"_w));
}

TEST(Cp1250, UnencodableCharacterIsReportedNotSubstituted)
{
    try {
        fromUtf8("a€b✓");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(e.message().find("U+2713"), std::string::npos) << e.message();
    }
}

// The command line and terminal convert without Qt: they must agree with the
// window's conversion byte for byte, and refuse what the code page lacks.
TEST(Cp1250, Utf8EdgeAgreesWithTheQtEdge)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(char(b));
    const QByteArray qt = toUnicode(all).toUtf8();
    EXPECT_EQ(toUtf8(all), std::string(qt.constData(), std::size_t(qt.size())));
    EXPECT_EQ(fromUtf8(toUtf8(all)), all);
    EXPECT_EQ(pathText(textPath("dir\\Čtení.qpr"_w)), std::string("dir/Čtení.qpr"_w));
    const struct {
        const char* utf8;
        const char* named;
    } refused[] = {
        { "\xF0\x9F\x98\x80", "U+1F600" }, // beyond 16 bits
        { "a\xC3", "U+FFFD" },               // cut short
        { "\xC0\xAF", "U+FFFD" },           // overlong
        { "\xED\xA0\x80", "U+FFFD" },       // a surrogate
        { "\xE2\x82", "U+FFFD" },           // cut short in three
    };
    for (const auto& c : refused)
        try {
            fromUtf8(c.utf8);
            ADD_FAILURE() << "no error for " << c.named;
        } catch (const Error& e) {
            EXPECT_NE(e.message().find(c.named), std::string::npos) << e.message();
        }
}

TEST(TextFile, SplitsAtEveryLineBreakWithoutTrailingEmptyLine)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(splitLines("a\r\nb\nc"), (V { "a", "b", "c" }));
    EXPECT_EQ(splitLines("a\n\nb\r\n"), (V { "a", "", "b" }));
    EXPECT_EQ(splitLines("a\rb"), (V { "a", "b" }));
    EXPECT_EQ(splitLines(""), V {});
}
