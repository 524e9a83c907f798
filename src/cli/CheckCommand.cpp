#include "Commands.h"
#include "Console.h"
#include "ProjectLoading.h"

#include "TGrafPrvek.h"
#include "TOdkaz.h"
#include "TSchema.h"

namespace qx::cli {

int runCheck(const std::vector<std::string>& args)
{
    const auto loaded = loadProject("check", args);
    std::size_t elements = 0, links = 0;
    for (const auto& sheet : loaded->project->sheets) {
        elements += sheet->elements.size();
        for (const TBod* wire : sheet->wires)
            if (wire->AsLink())
                ++links;
    }
    printLine("ok");
    printLine("sheets=" + std::to_string(loaded->project->sheets.size()) + " elements=" + std::to_string(elements)
              + " links=" + std::to_string(links));
    return kOk;
}

} // namespace qx::cli
