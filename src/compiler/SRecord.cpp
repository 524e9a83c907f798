#include "SRecord.h"

#include "Hex.h"

#include <algorithm>

namespace qx {

namespace {

constexpr int32_t kRowBytes = 16;

// The bytes of one row, from `offset` in the image.
std::string_view rowAt(const TEPROM& image, int32_t offset)
{
    const auto& bytes = image.bytes();
    const std::size_t n = std::size_t(std::min(kRowBytes, image.length - offset));
    return { reinterpret_cast<const char*>(bytes.data()) + offset, n };
}

bool allErased(std::string_view row)
{
    return std::all_of(row.begin(), row.end(), [](char c) { return uint8_t(c) == 0xFF; });
}

} // namespace

std::string sRecord(char type, uint32_t address, int addressBytes, std::string_view data)
{
    const uint32_t count = uint32_t(addressBytes) + uint32_t(data.size()) + 1;
    uint32_t sum = count;
    std::string out = std::string("S") + type + hex2(count);
    for (int i = addressBytes - 1; i >= 0; --i) {
        const uint32_t b = (address >> (8 * i)) & 0xFF;
        sum += b;
        out += hex2(b);
    }
    for (char c : data) {
        sum += uint8_t(c);
        out += hex2(uint8_t(c));
    }
    return out + hex2(~sum & 0xFF);
}

std::vector<std::string> sRecordLines(std::string_view title, const TImages& images)
{
    std::vector<std::string> lines;
    lines.push_back(sRecord('0', 0, 2, title.substr(0, 252)));
    for (const TEPROM& image : images.all())
        for (int32_t off = 0; off < image.length; off += kRowBytes) {
            std::string_view row = rowAt(image, off);
            if (!allErased(row))
                lines.push_back(sRecord('2', uint32_t(image.base + off), 3, row));
        }
    lines.push_back(sRecord('8', 0, 3, {}));
    return lines;
}

std::vector<std::string> imageRows(const TEPROM& image)
{
    std::vector<std::string> rows;
    for (int32_t off = 0; off < image.length; off += kRowBytes) {
        std::string_view row = rowAt(image, off);
        if (allErased(row))
            continue;
        std::string line = image.name + " " + hex6(image.base + off) + ":";
        for (char c : row)
            line += " " + hex2(uint8_t(c));
        rows.push_back(std::move(line));
    }
    return rows;
}

} // namespace qx
