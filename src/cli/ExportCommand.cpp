// quorix-cli export: compiles a project as a user block and writes its
// module definition and symbol.

#include "CliArgs.h"
#include "Commands.h"
#include "Console.h"
#include "ProjectLoading.h"

#include "BlockExport.h"
#include "Cp1250.h"
#include "Error.h"

namespace qx::cli {

int runExport(const std::vector<std::string>& raw)
{
    const CliArgs args(raw, { "dir", "out" }, {});
    const auto loaded = loadProject("export", args);
    TProjekt& project = *loaded->project;
    const std::filesystem::path dir =
        args.has("out") ? std::filesystem::path(*args.value("out")) : userBlockDir(project.startDir);
    const TBlockExportResult result = ExportBlock(project, dir);
    if (!result.ok)
        throw Error(result.message);
    printLine(fromUnicode(QString::fromStdString(result.definition.string())));
    printLine(fromUnicode(QString::fromStdString(result.bitmap.string())));
    return kOk;
}

} // namespace qx::cli
