#pragma once
// Firmware upgrade files: a title line followed by Motorola S-records whose
// data lands in the Code image.

#include "TImages.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qx {

// Resets the Code, Init and Const images (Vectors and Data are kept), loads
// the S2 records of the file into the Code image and points the three entry
// addresses of the Desc block at the Code base. Returns the title (the first
// line). Raises "File " + name + " not found.", "Invalid content, line " + n,
// the overwrite message or an image error; the images keep what was written
// before the failure. The caller clears the project's compiled state.
std::string loadUpgradeFile(TImages& images, const std::filesystem::path& path);

// The same for the lines of a file already read.
std::string loadUpgradeLines(TImages& images, const std::vector<std::string>& lines);

} // namespace qx
