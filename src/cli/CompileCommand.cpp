// quorix-cli compile: compiles a project file into the six memory images.

#include "CliArgs.h"
#include "Commands.h"
#include "Console.h"
#include "KeptUntilExit.h"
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
    // The project, the library and the images live until the process ends.
    TProjekt& project = *keptUntilExit(loadProject("compile", args)).project;
    struct Compilation {
        TImages images;
        TCompilation compilation;
        explicit Compilation(TProjekt& project) : compilation(project, images) {}
    };
    Compilation& compiled = keptUntilExit<Compilation>(project);
    TImages& images = compiled.images;
    TCompilation& compilation = compiled.compilation;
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
