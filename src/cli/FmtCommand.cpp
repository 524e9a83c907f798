#include "Commands.h"
#include "Console.h"
#include "ProjectLoading.h"

#include "TextFile.h"

namespace qx::cli {

int runFmt(const std::vector<std::string>& args)
{
    const auto loaded = loadProject("fmt", args);
    std::vector<std::string> lines;
    loaded->project->Write(lines);
    writeRaw(joinLines(lines));
    return kOk;
}

} // namespace qx::cli
