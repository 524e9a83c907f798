#pragma once
// Windows-1250 texts. The core keeps every text as a std::string of
// Windows-1250 bytes; conversion to Unicode happens only at the edges
// (widgets, terminal output, native file paths).
//
// Message literals with Czech letters are written in UTF-8 in the source
// and turned into Windows-1250 at compile time by the _w literal:
//     throw Error("Neuzavřené uvozovky"_w);
// A character that Windows-1250 cannot hold is a compile error.

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qx {

namespace cp1250 {

// Unicode code points of the bytes 0x80..0xFF (0 where the code page has no character).
inline constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The Windows-1250 byte of a code point, or -1 when the code page lacks it.
constexpr int byteOf(char32_t cp)
{
    if (cp < 0x80)
        return int(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] != 0 && kHigh[i] == cp)
            return int(0x80 + i);
    return -1;
}

// A string literal converted from UTF-8 to Windows-1250 at compile time.
template <std::size_t N>
struct Literal {
    char data[N] {};
    std::size_t size = 0;

    consteval Literal(const char (&utf8)[N])
    {
        std::size_t i = 0;
        while (i + 1 < N) {
            auto b = static_cast<unsigned char>(utf8[i]);
            char32_t cp;
            int extra;
            if (b < 0x80) { cp = b; extra = 0; }
            else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; extra = 1; }
            else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; extra = 2; }
            else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; extra = 3; }
            else throw "invalid UTF-8 in a _w literal";
            ++i;
            for (int k = 0; k < extra; ++k, ++i) {
                if (i + 1 >= N) throw "truncated UTF-8 in a _w literal";
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
            }
            int byte = byteOf(cp);
            if (byte < 0) throw "character not in Windows-1250 in a _w literal";
            data[size++] = static_cast<char>(byte);
        }
    }
};

} // namespace cp1250

namespace literals {
template <cp1250::Literal L>
consteval std::string_view operator""_w()
{
    return std::string_view(L.data, L.size);
}
} // namespace literals

// Windows-1250 bytes to Unicode; every byte maps (the five unused bytes map
// to themselves in the C1 range so that nothing is lost).
QString toUnicode(std::string_view text);

// Unicode to Windows-1250 bytes. A character the code page cannot hold
// raises an Error naming it; nothing is substituted silently.
std::string fromUnicode(const QString& text);

// UTF-8 bytes (terminal, command line) to and from Windows-1250.
std::string toUtf8(std::string_view text);
std::string fromUtf8(std::string_view utf8);

// Native paths at the edge; a path kept in a text is Windows-1250.
std::string pathText(const std::filesystem::path& path);
std::filesystem::path textPath(std::string_view text);

} // namespace qx

using namespace qx::literals;
