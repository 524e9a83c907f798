// quorix-cli compile: compiles a project file into the six memory images.

#include "CliArgs.h"
#include "Commands.h"
#include "Console.h"
#include "ProjectLoading.h"

#include "Cp1250.h"
#include "Error.h"
#include "SRecord.h"
#include "TCompilation.h"
#include "TextFile.h"

#include <fstream>

namespace qx::cli {

int runCompile(const std::vector<std::string>& raw)
{
    const CliArgs args(raw, { "dir", "srec", "listing" }, { "hex" });
    const auto loaded = loadProject("compile", args);
    TProjekt& project = *loaded->project;

    TImages images;
    TCompilation compilation(project, images);
    std::vector<std::string> listing;
    if (args.has("listing"))
        compilation.setListing(&listing);
    const std::string result = compilation.Compile();
    if (args.has("listing"))
        writeLinesFile(*args.value("listing"), listing);
    if (!result.empty())
        throw Error(result);

    if (args.has("srec"))
        writeLinesFile(*args.value("srec"), sRecordLines(project.name, images));
    if (args.has("hex"))
        for (const TEPROM& image : images.all())
            for (const std::string& row : imageRows(image))
                printLine(row);
    printLine("O.K.");
    return kOk;
}

} // namespace qx::cli
