/*
 * Moves the page setup between the settings file's PrintSet section and a TPageSetup, and turns
 * the stored logo name into a loaded picture.
 */
#include "PrintSettings.h"

#include "Cp1250.h"
#include "TPageSetup.h"
#include "TSettingsFile.h"

#include <algorithm>
#include <system_error>

namespace qx {

namespace {
const std::string kSection = "PrintSet";
} // namespace

void readPrintSet(const TSettingsFile& settings, TPageSetup& page)
{
    page.logoFile = settings.ReadString(kSection, "Logo", page.logoFile);
    // The current size index is the default, or 0 when SizeIndex is negative; the same clamp is
    // applied when writing.
    page.SetSize(settings.ReadInteger(kSection, "Page", std::max(page.SizeIndex(), 0)));
    page.top = std::max(settings.ReadInteger(kSection, "Top", page.top), 0);
    page.left = std::max(settings.ReadInteger(kSection, "Left", page.left), 0);
    page.right = std::max(settings.ReadInteger(kSection, "Right", page.right), 0);
    page.bottom = std::max(settings.ReadInteger(kSection, "Bottom", page.bottom), 0);
}

void writePrintSet(TSettingsFile& settings, const TPageSetup& page)
{
    settings.WriteString(kSection, "Logo", page.logoFile);
    settings.WriteInteger(kSection, "Page", std::max(page.SizeIndex(), 0));
    settings.WriteInteger(kSection, "Top", page.top);
    settings.WriteInteger(kSection, "Left", page.left);
    settings.WriteInteger(kSection, "Right", page.right);
    settings.WriteInteger(kSection, "Bottom", page.bottom);
}

QImage loadLogo(const TPageSetup& page, const std::filesystem::path& startDir)
{
    if (page.logoFile.empty())
        return {};
    // A relative name is taken against the start directory when one is given; an absolute name is
    // used as it is.
    std::filesystem::path path = textPath(page.logoFile);
    if (path.is_relative() && !startDir.empty())
        path = startDir / path;
    std::error_code ec;
    // The error_code overload does not throw for a missing or unreadable path; either case returns
    // a null image.
    if (!std::filesystem::is_regular_file(path, ec))
        return {};
    QImage logo;
    // A file that exists but cannot be decoded leaves the image null, which callers test with
    // isNull.
    logo.load(QString::fromStdU16String(path.u16string()));
    return logo;
}

} // namespace qx
