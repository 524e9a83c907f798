#include "SRecord.h"

#include "Error.h"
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

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Address bytes of each record type; 0 for the reserved type S4.
constexpr int kAddressBytes[10] = { 2, 2, 3, 4, 0, 2, 3, 4, 3, 2 };

} // namespace

std::optional<SRecordRow> parseSRecord(std::string_view line)
{
    if (line.size() < 4 || line[0] != 'S' || line[1] < '0' || line[1] > '9')
        return std::nullopt;
    const int addressBytes = kAddressBytes[line[1] - '0'];
    std::vector<uint8_t> bytes; // count, address, data, checksum
    for (std::size_t pos = 2; pos + 1 < line.size(); pos += 2) {
        const int hi = hexDigit(line[pos]), lo = hexDigit(line[pos + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.push_back(uint8_t(hi * 16 + lo));
    }
    const std::size_t n = bytes[0];
    if (addressBytes == 0 || n < std::size_t(addressBytes) + 1 || line.size() != 4 + 2 * n)
        return std::nullopt;
    uint32_t sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    if ((sum & 0xFF) != 0xFF)
        return std::nullopt;
    SRecordRow row;
    row.type = line[1];
    for (int i = 0; i < addressBytes; ++i)
        row.address = (row.address << 8) | bytes[1 + std::size_t(i)];
    row.data.assign(bytes.begin() + 1 + addressBytes, bytes.end() - 1);
    return row;
}

std::string loadSRecordLines(TImages& images, const std::vector<std::string>& lines)
{
    std::string title;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = std::to_string(i + 1);
        const auto row = parseSRecord(lines[i]);
        if (!row)
            throw Error("Invalid content, line " + where);
        if (row->type == '0')
            title.assign(row->data.begin(), row->data.end());
        if (row->type < '1' || row->type > '3')
            continue;
        for (std::size_t k = 0; k < row->data.size(); ++k) {
            const int32_t address = int32_t(row->address + k);
            TEPROM* image = images.containing(address);
            if (!image)
                throw Error("Address 0x" + hex6(address) + " lies outside the images, line " + where);
            image->WriteByte(address, row->data[k]);
        }
    }
    return title;
}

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
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string line;
        line.reserve(image.name.size() + 8 + 3 * row.size());
        line += image.name;
        line += ' ';
        line += hex6(image.base + off);
        line += ':';
        for (char c : row) {
            const auto b = uint8_t(c);
            const char digits[] = { ' ', kDigits[b >> 4], kDigits[b & 15] };
            line.append(digits, 3);
        }
        rows.push_back(std::move(line));
    }
    return rows;
}

} // namespace qx
