// Project compilation on a generated project that fills the controller's
// data memory to about 90 %: many sheets of the standard modules (constants,
// adders, gates, latches) chained from sheet to sheet by links, with
// constant source links and a contribution link per sheet. Times loading the
// project file, compiling (work file included) and writing the S-records
// separately, each as the median of several runs, and prints the memory
// report of the compiled project.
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

constexpr int kSheets = 72;

TPin* pinOf(TGrafPrvek* element, const char* item) { return element->FindItem(item)->pin; }

// One sheet: constants into adders whose sums are chained over the sheets,
// and gates and a latch on bits chained the same way.
void buildSheet(TProjekt& project, int index)
{
    TSchema* sheet = project.NewSheet();
    const std::string here = std::to_string(index);
    const std::string before = std::to_string(index == 0 ? kSheets - 1 : index - 1);

    std::vector<TGrafPrvek*> constants;
    for (int k = 0; k < 8; ++k) {
        TGrafPrvek* c = sheet->AddElement("CONST16", 16, 16 + 48 * k);
        c->FindItem("K")->SetValueText(std::to_string(index * 10 + k));
        constants.push_back(c);
    }
    TGrafPrvek* previous = nullptr;
    for (int k = 0; k < 6; ++k) {
        TGrafPrvek* adder = sheet->AddElement("ADD16", 160, 16 + 64 * k);
        connect(*pinOf(adder, "A"), pinOf(constants[std::size_t(k)], "Q"));
        if (previous) {
            connect(*pinOf(adder, "B"), pinOf(previous, "Q"));
        } else {
            TOdkaz* sum = sheet->AddLink(136, 40, "sum" + before, true);
            connect(*pinOf(adder, "B"), sum);
        }
        previous = adder;
    }
    connect(*sheet->AddLink(240, 360, "sum" + here, false), pinOf(previous, "Q"));
    // A contribution adds the last constant to the chained sum.
    connect(*sheet->AddLink(240, 400, "+sum" + here, false), pinOf(constants.back(), "Q"));

    TOdkaz* chained = sheet->AddLink(296, 24, "bit" + before, true);
    TOdkaz* one = sheet->AddLink(296, 40, "1", true);
    TGrafPrvek* gate = nullptr;
    const char* gates[] = { "AND2", "OR2", "XOR2", "AND2", "OR2", "XOR2", "AND2", "OR2", "XOR2", "AND2" };
    int32_t y = 16;
    for (const char* type : gates) {
        TGrafPrvek* next = sheet->AddElement(type, 320, y);
        connect(*pinOf(next, "A"), gate ? static_cast<TBod*>(pinOf(gate, "Q")) : chained);
        connect(*pinOf(next, "B"), one);
        gate = next;
        y += 48;
    }
    TGrafPrvek* latch = sheet->AddElement("SR", 420, 16);
    connect(*pinOf(latch, "S"), pinOf(gate, "Q"));
    connect(*pinOf(latch, "R"), sheet->AddLink(396, 40, "0", true));
    TGrafPrvek* inverter = sheet->AddElement("NOT", 420, 80);
    connect(*pinOf(inverter, "A"), pinOf(latch, "Q"));
    connect(*sheet->AddLink(500, 88, "bit" + here, false), pinOf(inverter, "Q"));
    sheet->AddComment(16, 420, "Generated sheet " + here);
}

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
        generated.SetName("Bench");
        for (int i = 0; i < kSheets; ++i)
            buildSheet(generated, i);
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
