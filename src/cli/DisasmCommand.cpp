// quorix-cli disasm: reads memory images from S-records (or an upgrade file)
// and prints their machine code as instructions.

#include "CliArgs.h"
#include "Commands.h"
#include "Console.h"
#include "ControllerMemory.h"

#include "Cp1250.h"
#include "Disassembler.h"
#include "Error.h"
#include "SRecord.h"
#include "TImages.h"
#include "TextFile.h"
#include "UpgradeFile.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace qx::cli {

namespace {

struct Entry {
    const char* routine;
    uint32_t slot; // address of the entry in the descriptor block
};

constexpr Entry kEntries[] = {
    { "Init", desc::kInitEntry }, { "Code", desc::kCodeEntry }, { "Nostep", desc::kNostepEntry },
    { "Do1ms", desc::kDo1msEntry },
};

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// One past the last byte in [from, to) that is not 0xFF, or from.
int32_t usedEnd(const TEPROM& image, int32_t from, int32_t to)
{
    for (int32_t a = to; a > from; --a)
        if (image.ReadByte(a - 1) != 0xFF)
            return a;
    return from;
}

void printImage(const TImages& images, const TEPROM& image)
{
    // Routine entries inside the image start their own runs of code, so
    // the alignment byte before a routine cannot swallow its first bytes.
    std::map<int32_t, std::string> starts = { { image.base, "" } };
    for (const Entry& e : kEntries) {
        const int32_t at = images[ImageId::Desc].ReadLong(e.slot);
        if (image.contains(at)) {
            std::string& name = starts[at];
            name += std::string(name.empty() ? "" : ", ") + e.routine;
        }
    }
    const int32_t end = usedEnd(image, image.base, image.end());
    if (end == image.base)
        return;
    printLine("; " + image.name);
    const cpu::ImageBytes bytes(uint32_t(image.base), image.bytes());
    for (auto it = starts.begin(); it != starts.end(); ++it) {
        const auto next = std::next(it);
        const int32_t runEnd = usedEnd(image, it->first, next == starts.end() ? end : next->first);
        if (!it->second.empty())
            printLine("; " + it->second + " routine");
        for (const cpu::DisasmLine& line : cpu::Disassembler::range(bytes, uint32_t(it->first), uint32_t(runEnd)))
            printLine(cpu::Disassembler::format(line));
    }
}

} // namespace

int runDisasm(const std::vector<std::string>& raw)
{
    CliArgs args(raw, {}, {});
    const auto& words = args.positional();
    if (words.empty() || words.size() > 2)
        throw UsageError("disasm needs a file and at most one image name");
    TImages images;
    std::vector<const TEPROM*> chosen;
    if (words.size() == 2) {
        for (const TEPROM& image : images.all())
            if (sameName(image.name, words[1]))
                chosen.push_back(&image);
        if (chosen.empty())
            throw UsageError("unknown image " + words[1] + " (Code, Vectors, Init, Const, Data, Desc)");
    } else {
        chosen = { &images.code(), &images.init() };
    }

    const std::filesystem::path path = textPath(argText(words[0]));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw Error("File " + pathText(path) + " not found.");
    const std::vector<std::string> lines = readLines(path);
    // An S-record file starts with a record; an upgrade file with its title.
    if (!lines.empty() && parseSRecord(lines.front()))
        loadSRecordLines(images, lines);
    else
        loadUpgradeLines(images, lines);
    for (const TEPROM* image : chosen)
        printImage(images, *image);
    return kOk;
}

} // namespace qx::cli
