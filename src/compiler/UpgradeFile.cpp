#include "UpgradeFile.h"

#include "ControllerMemory.h"
#include "Cp1250.h"
#include "Error.h"
#include "Hex.h"
#include "SRecord.h"
#include "TextFile.h"

#include <optional>

namespace qx {

namespace {

constexpr int32_t kHighRomStart = int32_t(layout::kFirmwareBase); // records from here land 0x14000 lower
constexpr int32_t kHighRomShift = 0x14000;
constexpr uint32_t kEntryAddresses[] = { desc::kInitEntry, desc::kCodeEntry, desc::kNostepEntry };

// Loads one S2 record; false when the record is malformed.
bool loadRecord(TEPROM& code, const std::string& line)
{
    const auto row = parseSRecord(line);
    if (!row || row->type != '2')
        return false;
    const int32_t recordAddress = int32_t(row->address);
    code.wrPtr = recordAddress >= kHighRomStart ? recordAddress - kHighRomShift : recordAddress;
    for (uint8_t b : row->data) {
        if (code.ReadByte(code.wrPtr) != 0xFF) {
            // The record's own address, wherever it landed in the image.
            const int32_t shown = code.wrPtr + (recordAddress >= kHighRomStart ? kHighRomShift : 0);
            throw Error("EPROM data[0x" + hex6(shown) + "] has been overwriten!");
        }
        code.WriteByte(code.wrPtr, b);
        ++code.wrPtr;
    }
    return true;
}

} // namespace

std::string loadUpgradeLines(TImages& images, const std::vector<std::string>& lines)
{
    images.code().Reset();
    images.init().Reset();
    images.constants().Reset();
    const std::string title = lines.empty() ? std::string() : lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        bool ok = line.size() >= 12 && line[0] == 'S';
        if (ok) {
            const char type = line[1];
            if (type == '2')
                ok = loadRecord(images.code(), line);
            else
                ok = type == '0' || type == '8';
        }
        if (!ok)
            throw Error("Invalid content, line " + std::to_string(i + 1));
    }
    for (uint32_t address : kEntryAddresses)
        images.desc().WriteLong(address, images.code().base);
    return title;
}

std::string loadUpgradeFile(TImages& images, const std::filesystem::path& path)
{
    images.code().Reset();
    images.init().Reset();
    images.constants().Reset();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw Error("File " + pathText(path) + " not found.");
    return loadUpgradeLines(images, readLines(path));
}

} // namespace qx
