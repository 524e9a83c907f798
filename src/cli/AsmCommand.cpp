// quorix-cli asm: assembles one source file into fresh memory images and
// prints the rows that received bytes.

#include "CliArgs.h"
#include "Commands.h"
#include "Console.h"
#include "KeptUntilExit.h"

#include "Cp1250.h"
#include "Error.h"
#include "SRecord.h"
#include "TCompiler.h"
#include "TextFile.h"
#include "UpgradeFile.h"

#include <fstream>

namespace qx::cli {

namespace {

int32_t numberOption(const CliArgs& args, const std::string& name, long low, long high, long fallback)
{
    const long v = args.number(name).value_or(fallback);
    if (v < low || v > high)
        throw UsageError("--" + name + " must lie in " + std::to_string(low) + ".." + std::to_string(high));
    return int32_t(v);
}

} // namespace

int runAsm(const std::vector<std::string>& raw)
{
    CliArgs args(raw, { "listing", "bank", "dpr", "srec" }, {});
    if (args.positional().size() != 1)
        throw UsageError("asm needs exactly one source file");
    const std::filesystem::path source = textPath(argText(args.positional().front()));
    std::vector<std::string> lines = readLines(source);

    // The source lines, symbols and images live until the process ends.
    struct Assembly {
        TImages images;
        SymbolTable globals;
        ResourceTable resources;
        TCompiler compiler { images, globals, resources };
    };
    Assembly& assembly = keptUntilExit<Assembly>();
    TImages& images = assembly.images;
    TEPROM& constants = images.constants();
    constants.WriteLong(constants.base, 0);
    constants.WriteLong(constants.base + 4, 1);
    constants.wrPtr = constants.base + 8;

    TCompiler& compiler = assembly.compiler;
    compiler.setRegisterBank(numberOption(args, "bank", 0, 15, 0));
    if (args.has("dpr"))
        compiler.setDataPage(numberOption(args, "dpr", 1, 255, 1));
    std::vector<std::string> listing;
    if (args.has("listing"))
        compiler.setListing(&listing);

    try {
        compiler.Assemble(nullptr, std::move(lines));
    } catch (const Error&) {
        if (args.has("listing"))
            writeLinesFile(*args.value("listing"), listing);
        throw;
    }
    if (args.has("listing"))
        writeLinesFile(*args.value("listing"), listing);
    if (args.has("srec"))
        writeLinesFile(*args.value("srec"), sRecordLines(pathText(source.filename()), images));
    std::string rows;
    for (const TEPROM& image : images.all())
        for (const std::string& row : imageRows(image))
            (rows += row) += '\n';
    writeRaw(toUtf8(rows));
    return kOk;
}

int runUpg(const std::vector<std::string>& raw)
{
    CliArgs args(raw, {}, {});
    if (args.positional().size() != 1)
        throw UsageError("upg needs exactly one upgrade file");
    TImages images;
    printLine(loadUpgradeFile(images, textPath(argText(args.positional().front()))));
    for (const std::string& row : imageRows(images.code()))
        printLine(row);
    return kOk;
}

} // namespace qx::cli
