#include "UsageReport.h"

#include "ControllerMemory.h"
#include "Cp1250.h"

namespace qx {

namespace {

// (Kept out of braced lists: clang 14 crashes on the _w literal there.)
constexpr std::string_view kUsedMemory = "Použitá paměť:"_w;
constexpr std::string_view kUsedResources = "Použité prostředky:"_w;
constexpr std::string_view kBytes = " bajtů ("_w;
constexpr std::string_view kLeft = "] / zbývá:"_w;
constexpr std::string_view kEnd = "<konec výpisu>"_w;

std::string bytesLine(std::string_view caption, int64_t bytes, int64_t available)
{
    const int64_t percent = available > 0 ? bytes * 100 / available : 0;
    return std::string(caption) + std::to_string(bytes) + std::string(kBytes) + std::to_string(percent) + "%)";
}

} // namespace

std::vector<std::string> usageReport(const std::string& projectName, int32_t dataBytesInUse,
                                     const TImages& images, const ResourceTable& resources)
{
    std::vector<std::string> lines { "", "Projekt: " + projectName, "", std::string(kUsedMemory) };
    lines.push_back(bytesLine(" sekce Data: ", dataBytesInUse, images[ImageId::Data].length - layout::kDataTop));
    const std::pair<std::string_view, ImageId> sections[] = {
        { " sekce Code: ", ImageId::Code }, { " sekce Init: ", ImageId::Init }, { " sekce Const: ", ImageId::Const }
    };
    for (const auto& [caption, id] : sections) {
        const TEPROM& image = images[id];
        lines.push_back(bytesLine(caption, image.used(), image.length));
    }
    lines.push_back("");
    lines.push_back(std::string(kUsedResources));
    for (const TResource& r : resources) {
        if (r.taken.empty())
            continue;
        std::string line = " " + r.name + ": " + std::to_string(r.used) + " [";
        for (std::size_t i = 0; i < r.taken.size(); ++i)
            line += (i ? "," : "") + std::to_string(r.taken[i]);
        line += std::string(kLeft) + std::to_string(int64_t(r.capacity) - r.used);
        lines.push_back(std::move(line));
    }
    lines.push_back("");
    lines.push_back(std::string(kEnd));
    return lines;
}

} // namespace qx
