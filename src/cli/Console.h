#pragma once
// Terminal output of quorix-cli: texts of the core are Windows-1250 and are
// printed as UTF-8; raw file content goes out as bytes.

#include <string>
#include <string_view>
#include <vector>

namespace qx::cli {

void printLine(std::string_view cp1250Text);
void printError(std::string_view cp1250Text);
void printWarning(std::string_view cp1250Text); // "warning: " + text on stderr
void writeRaw(std::string_view bytes);

// Writes lines (Windows-1250, CR LF) to the file named on the command line.
void writeLinesFile(const std::string& utf8Name, const std::vector<std::string>& lines);

// A command-line word (UTF-8) as a Windows-1250 text; raises Error when a
// character cannot be held.
std::string argText(const std::string& utf8);

} // namespace qx::cli
