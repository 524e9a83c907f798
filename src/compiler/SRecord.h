#pragma once
// Motorola S-records of the memory images, and the same rows as text for
// people: each image is cut into 16-byte rows from its base; rows whose
// bytes are all 0xFF are left out.

#include "TImages.h"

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

} // namespace qx
