#include "ProjectLoading.h"

#include "Console.h"

#include "Cp1250.h"
#include "Error.h"
#include "TLibReader.h"
#include "TSchema.h"
#include "TWarningSink.h"
#include "TWorkspace.h"

#include <filesystem>
#include <fstream>

namespace qx::cli {

namespace {

class ConsoleWarnings : public TWarningSink {
public:
    void warning(const std::string& text) override { printWarning(text); }
};

} // namespace

void ConsoleEvents::Message(const std::string& text) { printWarning(text); }

std::unique_ptr<LoadedProject> loadProject(const std::string& command, const std::vector<std::string>& raw)
{
    return loadProject(command, CliArgs(raw, { "dir" }, {}));
}

std::unique_ptr<LoadedProject> loadProject(const std::string& command, const CliArgs& args,
                                           const TTextMeasurer* measurer)
{
    if (args.positional().size() != 1)
        throw UsageError(command + " takes one project file");
    const std::string file = argText(args.positional().front());
    // A project that cannot be read is reported as such, before a library
    // error could hide it.
    const std::filesystem::path path = textPath(file);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec) || !std::ifstream(path))
        throw Error("Cannot open file \"" + file + "\"");
    TWorkspace workspace = TWorkspace::installed();
    const std::filesystem::path dir
        = args.has("dir") ? textPath(argText(*args.value("dir"))) : workspace.libraryDirFor(path);

    auto loaded = std::make_unique<LoadedProject>();
    ConsoleWarnings warnings;
    if (std::string error = loadLibrary(loaded->library, dir, &warnings); !error.empty())
        throw Error(error);
    loaded->project = std::make_unique<TProjekt>(&loaded->library);
    loaded->project->SetEvents(&loaded->events);
    if (measurer)
        loaded->project->SetMeasurer(measurer);
    loaded->project->startDir = workspace.workDirFor(dir);
    if (std::string error = loaded->project->Open(file); !error.empty())
        throw Error(error);
    return loaded;
}

// The sheet of a 1-based --sheet option (default: the first).
const TSchema& sheetOption(const CliArgs& args, const TProjekt& project)
{
    if (project.sheets.empty())
        throw Error("the project has no sheet");
    const long n = args.numberIn("sheet", 1, 1, long(project.sheets.size()));
    return *project.sheets[std::size_t(n - 1)];
}

} // namespace qx::cli
