#pragma once
// Whole text files as lists of Windows-1250 lines.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// Splits a text at CR LF, LF or a lone CR; a final line break does not make
// an extra empty line.
std::vector<std::string> splitLines(std::string_view text);

// Joins lines with CR LF after each line, as the files are written.
std::string joinLines(const std::vector<std::string>& lines);

// Reads a whole file as lines; raises an Error when it cannot be read.
std::vector<std::string> readLines(const std::filesystem::path& path);

// Reads a whole file as bytes; raises an Error when it cannot be read.
std::string readFile(const std::filesystem::path& path);

} // namespace qx
