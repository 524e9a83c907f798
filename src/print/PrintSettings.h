#pragma once
// The page setup kept in the settings file's PrintSet section (Logo, Page,
// Top, Left, Right, Bottom) and the logo picture it names. The main window
// calls these with its settings file.

#include <QImage>

#include <filesystem>

namespace qx {

class TSettingsFile;
struct TPageSetup;

// Fills the page setup from PrintSet; absent keys keep the defaults
// ("logo.bmp", page 0, margins 5). A page index out of range keeps the size;
// negative margins become 0.
void readPrintSet(const TSettingsFile& settings, TPageSetup& page);
void writePrintSet(TSettingsFile& settings, const TPageSetup& page);

// The logo picture of the page setup, its file name taken relative to the
// start directory; a null image when there is none or it cannot be read.
QImage loadLogo(const TPageSetup& page, const std::filesystem::path& startDir);

} // namespace qx
