// Painting the densest sheet of the 90 % benchmark project (BenchProject.h)
// at scale 1 onto a screen-sized image, as the sheet view repaints it while
// objects are dragged: background, page, title block and every object.
// Prints the median and the slowest of the runs, with names and with values.
//
// usage: bench_paint [WORKSPACE_DIR] [RUNS]

#include "BenchProject.h"
#include "Cp1250.h"
#include "TFontMeasurer.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TSheetPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using namespace qx;

namespace {

// Median and slowest time, in milliseconds, of a set of paint runs.
struct Timing {
    double median;
    double slowest;
};

// Each run times the white fill, a fresh QPainter's Paint and its end. The sorted times give the
// median at index size/2, so 200 runs take index 100, the upper middle value, and the slowest as
// the last. runs must be at least 1.
Timing timePaint(TSheetPainter& painter, const TSchema& sheet, const TPaintOptions& options, int runs)
{
    QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        screen.fill(Qt::white);
        QPainter p(&screen);
        painter.Paint(p, sheet, options);
        // Ending the painter inside the timed span counts the work it still has to finish.
        p.end();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return { times[times.size() / 2], times.back() };
}

} // namespace

int main(int argc, char** argv)
{
    // An offscreen platform lets the benchmark run without a display, unless the caller has chosen
    // one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name, so the workspace and run count arguments are read from argv
    // here instead.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const fs::path workspace = argc > 1 ? fs::path(argv[1]) : fs::path("workspace");
    // A non-numeric count gives 0 from atoi, and the clamp raises it to 1.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    TLibrary library;
    if (std::string error = loadLibrary(library, workspace); !error.empty()) {
        std::fprintf(stderr, "%s\n", toUtf8(error).c_str());
        return 1;
    }
    const TFontMeasurer measurer(TSheetPainter::SheetFont());
    TProjekt project(&library);
    project.SetMeasurer(&measurer);
    buildProject(project);

    // The sheet with the most objects is chosen, and a tie keeps the earlier sheet. front() needs
    // the project to have at least one sheet.
    const TSchema* densest = project.sheets.front().get();
    for (const auto& sheet : project.sheets)
        if (sheet->all.size() > densest->all.size())
            densest = sheet.get();

    TSheetPainter painter;
    TPaintOptions names;
    TPaintOptions values;
    values.showValues = true;
    TPaintOptions grid;
    grid.grid = true;
    // This warm-up result is dropped, so the one-time work stays out of the measured runs.
    timePaint(painter, *densest, names, 3); // symbols made transparent once
    const Timing n = timePaint(painter, *densest, names, runs);
    const Timing v = timePaint(painter, *densest, values, runs);
    const Timing g = timePaint(painter, *densest, grid, runs);
    // Index() counts from 0, so one is added to print the sheet's number from 1.
    std::printf("sheet %d of %zu: %zu objects, %zu elements; 1920 x 1080 image, scale 1\n", densest->Index() + 1,
                project.sheets.size(), densest->all.size(), densest->elements.size());
    std::printf("median of %d paints: names %.3f ms (slowest %.3f), values %.3f ms (slowest %.3f), "
                "grid %.3f ms (slowest %.3f)\n",
                runs, n.median, n.slowest, v.median, v.slowest, g.median, g.slowest);
    return 0;
}
