// The demo project's machine code in the simulated controller, as fast as it
// runs: the Code routine called pass after pass in the bare core, and the
// whole program in the runtime (passes back to back, Do1ms every simulated
// millisecond, the process image written before every pass). Prints
// simulated instructions per second and the ratio to a real 16 MHz
// controller, counted at 8 million instructions per second, by the clock and
// by the processor time the thread got (which a busy machine disturbs less).
//
// usage: bench_demo [WORKSPACE_DIR] [SECONDS]

#include "BenchProcess.h"
#include "Cp1250.h"
#include "Cpu.h"
#include "TCompilation.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TModelEvents.h"
#include "TProjekt.h"
#include "TSimRuntime.h"
#include "TTextMeasurer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace qx;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kRealRate = 8e6;

void report(const char* what, uint64_t instructions, double seconds, double cpuSeconds)
{
    const double rate = double(instructions) / seconds, cpuRate = double(instructions) / cpuSeconds;
    std::printf("%-8s %12llu instructions in %.2f s: %.1f million instructions/s, %.1f x a real controller;"
                " by processor time %.1f million/s, %.1f x\n",
                what, static_cast<unsigned long long>(instructions), seconds, rate / 1e6, rate / kRealRate,
                cpuRate / 1e6, cpuRate / kRealRate);
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path workspace = argc > 1 ? fs::path(argv[1]) : fs::path("workspace");
    const double budget = argc > 2 ? std::atof(argv[2]) : 2.0;

    TLibrary library;
    if (std::string error = loadLibrary(library, workspace); !error.empty()) {
        std::fprintf(stderr, "%s\n", toUtf8(error).c_str());
        return 1;
    }
    TModelEvents events;
    TFixedMeasurer measurer;
    TProjekt project(&library);
    project.SetEvents(&events);
    project.SetMeasurer(&measurer);
    project.startDir = fs::temp_directory_path();
    if (std::string error = project.Open(pathText(workspace / "demo.qpr")); !error.empty()) {
        std::fprintf(stderr, "%s\n", toUtf8(error).c_str());
        return 1;
    }
    TImages images;
    TCompilation compilation(project, images);
    if (std::string error = compilation.Compile(); !error.empty()) {
        std::fprintf(stderr, "%s\n", toUtf8(error).c_str());
        return 1;
    }

    // The runtime: the running machine, inputs set as ./run sets them.
    sim::TSimRuntime rt;
    for (const TEPROM& image : images.all())
        rt.bus().load(image.name == "Data" ? layout::kInitialData : uint32_t(image.base), image.bytes());
    rt.setLoopMs(0);
    rt.reset();
    rt.setInput("DI0=1");
    rt.run();

    // The bare core: the Code routine as one call after another.
    cpu::Cpu& core = rt.cpu();
    const uint32_t code = uint32_t(images.desc().ReadLong(0xFF7F04));
    const uint32_t back = sim::TSimRuntime::kIdleAddress;
    uint64_t passes = 0;
    const uint64_t coreStart = core.instructionCount();
    auto t0 = Clock::now();
    double cpu0 = bench::threadSeconds();
    double seconds = 0;
    while (seconds < budget) {
        for (int i = 0; i < 10000; ++i) {
            core.regs().ssp = uint16_t(cpu::kControllerStackTop);
            core.enterCall(code, back);
            if (core.runUntil(back, 1000000) != cpu::Cpu::RunResult::Reached) {
                std::fprintf(stderr, "%s\n", core.haltMessage().c_str());
                return 1;
            }
        }
        passes += 10000;
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    const uint64_t coreInstructions = core.instructionCount() - coreStart;
    std::printf("demo: %s, Code routine %llu instructions a pass\n", toUtf8(project.name).c_str(),
                static_cast<unsigned long long>(coreInstructions / passes));
    report("core", coreInstructions, seconds, bench::threadSeconds() - cpu0);

    rt.reset();
    rt.run();
    const uint64_t runStart = rt.instructions();
    const uint64_t simStart = rt.nowUs();
    const uint32_t loopsStart = rt.loopCounter();
    t0 = Clock::now();
    cpu0 = bench::threadSeconds();
    seconds = 0;
    while (seconds < budget) {
        rt.advanceMs(100);
        if (!rt.fault().empty()) {
            std::fprintf(stderr, "%s\n", rt.fault().c_str());
            return 1;
        }
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    report("runtime", rt.instructions() - runStart, seconds, bench::threadSeconds() - cpu0);
    std::printf("runtime  %u program loops, %.1f s of simulated time\n", rt.loopCounter() - loopsStart,
                double(rt.nowUs() - simStart) / 1e6);
    return 0;
}
