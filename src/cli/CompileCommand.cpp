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

namespace {

void writeLines(const std::string& name, const std::vector<std::string>& lines)
{
    const std::filesystem::path path = textPath(argText(name));
    std::ofstream out(path, std::ios::binary);
    const std::string text = joinLines(lines);
    out.write(text.data(), std::streamsize(text.size()));
    if (!out)
        throw Error("Cannot write " + argText(name));
}

} // namespace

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
        writeLines(*args.value("listing"), listing);
    if (!result.empty())
        throw Error(result);

    if (args.has("srec"))
        writeLines(*args.value("srec"), sRecordLines(project.name, images));
    if (args.has("hex"))
        for (const TEPROM& image : images.all())
            for (const std::string& row : imageRows(image))
                printLine(row);
    printLine("O.K.");
    return kOk;
}

} // namespace qx::cli
