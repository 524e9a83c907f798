// quorix-cli info: compiles a project file and prints the memory-usage report.

#include "CliArgs.h"
#include "Commands.h"
#include "Console.h"
#include "ProjectLoading.h"

#include "Error.h"
#include "TCompilation.h"

namespace qx::cli {

int runInfo(const std::vector<std::string>& raw)
{
    const CliArgs args(raw, { "dir" }, {});
    const auto loaded = loadProject("info", args);
    TImages images;
    TCompilation compilation(*loaded->project, images);
    if (const std::string result = compilation.Compile(); !result.empty())
        throw Error(result);
    for (const std::string& line : compilation.UsageReport())
        printLine(line);
    return kOk;
}

} // namespace qx::cli
