#pragma once
// Motorola S-records of the memory images, and the same rows as text for
// people: each image is cut into 16-byte rows from its base; rows whose
// bytes are all 0xFF are left out.

#include "TImages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// An S0 header carrying the title (at most 252 bytes of it), S2 records of
// up to 16 data bytes for every row of every image in image order that is not
// all 0xFF, and an S8 end record; upper-case hexadecimal, Motorola checksums.
std::vector<std::string> sRecordLines(std::string_view title, const TImages& images);

// One record: type '0'..'9', address of `addressBytes` bytes, data.
std::string sRecord(char type, uint32_t address, int addressBytes, std::string_view data);

// "IMAGE ADDRESS: BYTES" for every 16-byte row of the image that is not all
// 0xFF (address six hex digits, bytes two digits separated by blanks).
std::vector<std::string> imageRows(const TEPROM& image);

// One record read from its text.
struct SRecordRow {
    char type = '0'; // '0'..'9'
    uint32_t address = 0;
    std::vector<uint8_t> data;
};

// Reads one record: "S", the type digit, the byte count n, then n bytes
// (address of the type's size, data, checksum) in hexadecimal; the line is
// exactly 4 + 2n characters and the low byte of the sum of the count and
// all n bytes is 0xFF. Nothing for a record that breaks any of this.
std::optional<SRecordRow> parseSRecord(std::string_view line);

// Loads the data records (S1, S2, S3) of an S-record file into the images
// that hold their addresses; S0, S5, S7, S8 and S9 are read and checked but
// carry nothing. Returns the title of the S0 record (empty without one).
// Raises "Invalid content, line " + n for a malformed record, and "Address
// 0x" + six hex digits + " lies outside the images, line " + n.
std::string loadSRecordLines(TImages& images, const std::vector<std::string>& lines);

} // namespace qx
