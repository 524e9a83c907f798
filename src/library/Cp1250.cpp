// The code page at the plain C++ edges (terminal, command line, file
// names), without Qt, so that the command-line tool can do without it.

#include "Cp1250.h"

#include "Error.h"
#include "HexText.h"

namespace qx {

namespace {

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The next code point of UTF-8 bytes from `i`, which it moves past it; a
// malformed sequence gives U+FFFD (as Qt reads it) and moves one byte on.
char32_t nextCodePoint(std::string_view s, std::size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    int extra = 0;
    char32_t cp = 0, least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        extra = 1, cp = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2, cp = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3, cp = b & 0x07, least = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + std::size_t(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + std::size_t(k)]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += std::size_t(extra) + 1;
    return cp;
}

} // namespace

std::string toUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            const char16_t u = cp1250::kHigh[b - 0x80];
            appendUtf8(out, u != 0 ? u : char16_t(b));
        }
    }
    return out;
}

std::string fromUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        int byte = cp1250::byteOf(cp);
        // The five bytes the code page leaves unused come back as themselves.
        if (byte < 0 && (cp == 0x81 || cp == 0x83 || cp == 0x88 || cp == 0x90 || cp == 0x98))
            byte = int(cp);
        if (byte < 0)
            throw Error(std::string("Znak U+"_w) + hexText(uint32_t(cp), 4)
                        + std::string(" nelze zapsat v kódování Windows-1250"_w));
        out += static_cast<char>(byte);
    }
    return out;
}

std::string pathText(const std::filesystem::path& path)
{
    const std::u8string utf8 = path.u8string();
    return fromUtf8(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

std::filesystem::path textPath(std::string_view text)
{
    std::string utf8 = toUtf8(text);
#ifndef _WIN32
    for (char& c : utf8)
        if (c == '\\')
            c = '/';
#endif
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace qx
