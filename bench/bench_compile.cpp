// Project compilation on the generated project that fills the controller's
// data memory to about 90 % (BenchProject.h). Times loading the
// project file, compiling (work file included) and writing the S-records
// separately, each as the median of several runs, and prints the memory
// report of the compiled project.
//
// usage: bench_compile [WORKSPACE_DIR] [RUNS]

#include "BenchProject.h"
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

#include <algorithm>
#include <chrono>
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMs(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path workspace = argc > 1 ? fs::path(argv[1]) : fs::path("workspace");
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const fs::path temp = fs::temp_directory_path() / ("quorix-bench-compile-" + std::to_string(::getpid()));
    fs::create_directories(temp);

    TLibrary library;
    if (std::string error = loadLibrary(library, workspace); !error.empty()) {
        std::fprintf(stderr, "%s\n", toUtf8(error).c_str());
        return 1;
    }
    const std::string file = pathText(temp / "bench.qpr");
    {
        TProjekt generated(&library);
        generated.startDir = temp;
        buildProject(generated);
        if (std::string error = generated.Save(file); !error.empty()) {
            std::fprintf(stderr, "%s\n", toUtf8(error).c_str());
            return 1;
        }
    }

    std::vector<double> load, compile, srec;
    std::size_t elements = 0, links = 0, srecLines = 0;
    std::vector<std::string> report;
    for (int run = 0; run < runs; ++run) {
        TProjekt project(&library);
        project.startDir = temp;
        std::string error;
        load.push_back(timeMs([&] { error = project.Open(file); }));
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", toUtf8(error).c_str());
            return 1;
        }
        TImages images;
        TCompilation compilation(project, images);
        compile.push_back(timeMs([&] { error = compilation.Compile(); }));
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", toUtf8(error).c_str());
            return 1;
        }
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
    std::printf("median of %d runs: load %.2f ms, compile %.2f ms, S-records %.2f ms\n", runs, median(load),
                median(compile), median(srec));
    fs::remove_all(temp);
    return 0;
}
