// Project compilation on a generated project that fills the controller's
// data memory to about 90 %: many sheets of the standard modules (constants,
// adders, gates, latches) chained from sheet to sheet by links, with
// constant source links and a contribution link per sheet.
//
// Times are processor time (a busy machine disturbs the clock far more).
//
// 1. In the process: loading the project file, compiling (work file
//    included) and writing the S-records, each the median of several runs,
//    and the memory report of the compiled project.
// 2. Growth: loading (and so binding the links) at 1x, 2x and 4x the size,
//    and compiling at 1/4, 1/2 and 1x (more does not fit the controller),
//    with the ratio of the times of consecutive sizes (best of the runs);
//    linear work gives 2.
// 3. As whole processes: `quorix-cli compile` of the project against
//    `gcc -O0 -c` of its equivalent in C (one struct per module instance,
//    inputs pointing at the outputs they are wired to, one call per element
//    in the project's order, links as globals), and the ratio; then the
//    fixed part of it: the start-up with the Qt libraries, with the GUI
//    application, and with the module library loaded.
//
// usage: bench_compile [WORKSPACE_DIR] [RUNS]

#include "Cp1250.h"
#include "SRecord.h"
#include "TCompilation.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "TextFile.h"

#include "BenchProcess.h"
#include "BenchProject.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qx;

namespace {

// The same project in C: what gcc -O0 -c is timed on.
std::string cEquivalent(int sheets)
{
    std::string c = "typedef unsigned char bit;\n"
                    "struct CONST16 { short Q; short K; };\n"
                    "struct ADD16 { const short *A, *B; short Q; bit V; };\n"
                    "struct GATE { const bit *A, *B; bit Q; };\n"
                    "struct SR { const bit *S, *R; bit Q; };\n"
                    "struct NOT { const bit *A; bit Q; };\n"
                    "static void CONST16(struct CONST16* m) { m->Q = m->K; }\n"
                    "static void ADD16(struct ADD16* m) { int s = *m->A + *m->B; m->Q = (short)s; "
                    "m->V = s != m->Q; }\n"
                    "static void AND2(struct GATE* m) { m->Q = *m->A & *m->B; }\n"
                    "static void OR2(struct GATE* m) { m->Q = *m->A | *m->B; }\n"
                    "static void XOR2(struct GATE* m) { m->Q = *m->A ^ *m->B; }\n"
                    "static void SR(struct SR* m) { if (*m->S) m->Q = 1; else if (*m->R) m->Q = 0; }\n"
                    "static void NOT(struct NOT* m) { m->Q = !*m->A; }\n"
                    "static const bit one = 1, zero = 0;\n";
    for (int i = 0; i < sheets; ++i)
        c += "short sum" + std::to_string(i) + "; bit bit" + std::to_string(i) + ";\n";
    std::string code = "void Code(void)\n{\n";
    for (int i = 0; i < sheets; ++i) {
        const std::string s = std::to_string(i);
        const std::string before = std::to_string(i == 0 ? sheets - 1 : i - 1);
        c += "void sheet" + s + "(void)\n{\n";
        for (int k = 0; k < 8; ++k)
            c += "    static struct CONST16 c" + std::to_string(k) + " = { 0, " + std::to_string(i * 10 + k) + " };\n";
        for (int k = 0; k < 6; ++k)
            c += "    static struct ADD16 a" + std::to_string(k) + " = { &c" + std::to_string(k) + ".Q, "
                + (k ? "&a" + std::to_string(k - 1) + ".Q" : "&sum" + before) + " };\n";
        for (int k = 0; k < 10; ++k)
            c += "    static struct GATE g" + std::to_string(k) + " = { "
                + (k ? "&g" + std::to_string(k - 1) + ".Q" : "&bit" + before) + ", &one };\n";
        c += "    static struct SR latch = { &g9.Q, &zero };\n    static struct NOT inverter = { &latch.Q };\n";
        for (int k = 0; k < 8; ++k)
            c += "    CONST16(&c" + std::to_string(k) + ");\n";
        for (int k = 0; k < 6; ++k)
            c += "    ADD16(&a" + std::to_string(k) + ");\n";
        for (int k = 0; k < 10; ++k)
            c += "    " + std::string(kGates[k]) + "(&g" + std::to_string(k) + ");\n";
        c += "    SR(&latch);\n    NOT(&inverter);\n";
        c += "    sum" + s + " = a5.Q;\n    sum" + s + " += c7.Q;\n    bit" + s + " = inverter.Q;\n}\n";
        code += "    sheet" + s + "();\n";
    }
    return c + code + "}\n";
}

// Processor milliseconds of f.
double timeMs(const std::function<void()>& f)
{
    const double start = bench::threadSeconds();
    f();
    return (bench::threadSeconds() - start) * 1e3;
}

bool fail(const std::string& error)
{
    std::fprintf(stderr, "%s\n", toUtf8(error).c_str());
    return false;
}

bool generate(TLibrary& library, const fs::path& dir, int sheets, std::string& file)
{
    file = pathText(dir / ("bench" + std::to_string(sheets) + ".qpr"));
    TProjekt generated(&library);
    generated.startDir = dir;
    generated.SetName("Bench");
    for (int i = 0; i < sheets; ++i)
        buildSheet(generated, i, sheets);
    if (std::string error = generated.Save(file); !error.empty())
        return fail(error);
    return true;
}

// The best milliseconds of loading `file` and, with `compileToo`, of
// compiling it: on a shared machine the other work only ever adds time.
bool timeLoad(TLibrary& library, const fs::path& dir, const std::string& file, int runs, bool compileToo,
              double& loadMs, double& compileMs)
{
    std::vector<double> load, compile;
    for (int run = 0; run < runs; ++run) {
        TProjekt project(&library);
        project.startDir = dir;
        std::string error;
        load.push_back(timeMs([&] { error = project.Open(file); }));
        if (!error.empty())
            return fail(error);
        if (!compileToo)
            continue;
        TImages images;
        TCompilation compilation(project, images);
        compile.push_back(timeMs([&] { error = compilation.Compile(); }));
        if (!error.empty())
            return fail(error);
    }
    loadMs = *std::min_element(load.begin(), load.end());
    compileMs = compile.empty() ? 0 : *std::min_element(compile.begin(), compile.end());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path workspace = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::path("workspace"));
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const fs::path temp = fs::temp_directory_path() / ("quorix-bench-compile-" + std::to_string(::getpid()));
    fs::create_directories(temp);

    TLibrary library;
    if (std::string error = loadLibrary(library, workspace); !error.empty()) {
        std::fprintf(stderr, "%s\n", toUtf8(error).c_str());
        return 1;
    }
    std::string file;
    if (!generate(library, temp, kSheets, file))
        return 1;

    std::vector<double> load, compile, srec;
    std::size_t elements = 0, links = 0, srecLines = 0;
    std::vector<std::string> report;
    for (int run = 0; run < runs; ++run) {
        TProjekt project(&library);
        project.startDir = temp;
        std::string error;
        load.push_back(timeMs([&] { error = project.Open(file); }));
        if (!error.empty())
            return fail(error), 1;
        TImages images;
        TCompilation compilation(project, images);
        compile.push_back(timeMs([&] { error = compilation.Compile(); }));
        if (!error.empty())
            return fail(error), 1;
        srec.push_back(timeMs([&] {
            const std::vector<std::string> lines = sRecordLines(project.name, images);
            std::ofstream(temp / "bench.s", std::ios::binary) << joinLines(lines);
            srecLines = lines.size();
        }));
        if (run == 0) {
            elements = links = 0;
            for (const auto& sheet : project.sheets) {
                elements += sheet->elements.size();
                for (const TBod* wire : sheet->wires)
                    links += wire->AsLink() != nullptr;
            }
            report = compilation.UsageReport();
        }
    }

    std::printf("project: %d sheets, %zu elements, %zu links, %zu S-record lines\n", kSheets, elements, links, srecLines);
    for (const std::string& line : report)
        if (!line.empty())
            std::printf("  %s\n", toUtf8(line).c_str());
    std::printf("median of %d runs: load %.2f ms, compile %.2f ms, S-records %.2f ms\n", runs, bench::median(load),
                bench::median(compile), bench::median(srec));

    // Growth with the size of the project.
    std::printf("growth (best of %d runs; a ratio of 2 per doubling is linear):\n", runs);
    double lastLoad = 0, lastCompile = 0, worstLoad = 0, worstCompile = 0, firstLoad = 0, firstCompile = 0;
    for (int factor : { 1, 2, 4 }) {
        std::string big, small;
        double loadMs = 0, compileMs = 0, unused = 0;
        const int compiled = kSheets * factor / 4;
        if (!generate(library, temp, kSheets * factor, big) || !generate(library, temp, compiled, small)
            || !timeLoad(library, temp, big, runs, false, loadMs, unused)
            || !timeLoad(library, temp, small, runs, true, unused, compileMs))
            return 1;
        std::printf("  load %4d sheets %8.2f ms", kSheets * factor, loadMs);
        if (lastLoad > 0) {
            std::printf(" (x%.2f)", loadMs / lastLoad);
            worstLoad = std::max(worstLoad, loadMs / lastLoad);
        }
        std::printf("   compile %3d sheets %8.2f ms", compiled, compileMs);
        if (lastCompile > 0) {
            std::printf(" (x%.2f)", compileMs / lastCompile);
            worstCompile = std::max(worstCompile, compileMs / lastCompile);
        }
        std::printf("\n");
        if (factor == 1) {
            firstLoad = loadMs;
            firstCompile = compileMs;
        }
        lastLoad = loadMs;
        lastCompile = compileMs;
    }
    std::printf("growth per doubling: load %.2f, compile %.2f at worst, %.2f and %.2f over the fourfold size (goal: 2.3 "
                "or less)\n",
                worstLoad, worstCompile, std::sqrt(lastLoad / firstLoad), std::sqrt(lastCompile / firstCompile));

#ifdef QX_CLI
    // Whole processes. The command-line tool writes its work file into the
    // library directory: give it one of its own that shows the workspace.
    const fs::path libDir = temp / "lib";
    fs::create_directories(libDir);
    for (const char* entry : { "Modules.def", "library" })
        if (fs::exists(workspace / entry))
            fs::create_symlink(workspace / entry, libDir / entry);
    const fs::path cFile = temp / "bench.c";
    std::ofstream(cFile, std::ios::binary) << cEquivalent(kSheets);
    double ours = 0, gcc = 0;
    if (!bench::timePair({ QX_CLI, "compile", file, "--dir", libDir.string() },
                         { "gcc", "-O0", "-c", cFile.string(), "-o", (temp / "bench.o").string() }, runs, ours, gcc))
        return 1;
    std::printf("whole process (processor time), median of %d: quorix-cli compile %.1f ms, gcc -O0 -c of the C equivalent %.1f ms: "
                "ratio %.3f (goal: 0.1 or less)\n",
                runs, ours * 1e3, gcc * 1e3, ours / gcc);
    // What bounds it: the part of the time any compilation of any project
    // takes, in three steps. "plc --help" starts the program with its Qt
    // libraries (and the core application); "compile --help" starts the GUI
    // application (with the font configuration: the module symbols are
    // drawn); "lib" adds the loading of the module library.
    double startup = 0, gui = 0, libraryLoad = 0, unused = 0;
    if (!bench::timePair({ QX_CLI, "plc", "--help" }, { QX_CLI, "compile", "--help" }, runs, startup, gui)
        || !bench::timePair({ QX_CLI, "lib", "--dir", libDir.string() }, { "true" }, runs, libraryLoad, unused))
        return 1;
    std::printf("  of which before the project: start-up with the Qt libraries %.1f ms (ratio %.3f), with the GUI "
                "application %.1f ms (%.3f), with the module library %.1f ms (%.3f)\n",
                startup * 1e3, startup / gcc, gui * 1e3, gui / gcc, libraryLoad * 1e3, libraryLoad / gcc);
#endif
    fs::remove_all(temp);
    return 0;
}
