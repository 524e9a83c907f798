// The engine as the window uses it, under ThreadSanitizer (scripts/tsan):
// the window's thread owns the demo project, compiles it through the link
// session, and paints and queries it over and over, while the transfer
// worker downloads it into quorix-sim on a pseudo-terminal and monitors the
// running program, and values written online go out through the request
// queue; midway the window compiles the project again. Any data race
// between the threads is a failure of the run.

#include "SimProcess.h"

#include "Cp1250.h"
#include "TCompilation.h"
#include "TGrafPrvek.h"
#include "TImages.h"
#include "TItem.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TLinkSession.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "ValueFormat.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace qx;
using namespace qx::test;

namespace {

constexpr auto kPatience = std::chrono::seconds(180);
constexpr uint64_t kPolls = 15;

// What a window reads when it paints the project: the sheet list, every
// element's items with their values, every link's text and signal.
std::size_t paint(const TProjekt& project)
{
    std::size_t characters = 0;
    for (const auto& sheet : project.sheets) {
        characters += sheet->name.size();
        for (const auto& element : sheet->elements)
            for (const auto& item : element->items) {
                try {
                    characters += item->FormattedValue().size() + item->onlineText.size();
                } catch (const std::exception&) {
                    ++characters;
                }
                if (item->pin)
                    characters += std::size_t(item->pin->SignalSize());
            }
        for (const TBod* wire : sheet->wires)
            if (const TOdkaz* link = wire->AsLink()) {
                try {
                    characters += link->DisplayText().size()
                        + formatValue(link->SignalValue(), link->SignalSize(), link->SignalFormat()).size();
                } catch (const std::exception&) {
                    ++characters;
                }
            }
    }
    return characters;
}

struct Counter : TLinkEvents {
    void ValueWritten(const TRamWrite&, const std::string& error) override
    {
        (error.empty() ? written : failed) += 1;
    }
    std::atomic<int> written { 0 }, failed { 0 };
};

} // namespace

TEST(SessionThreads, TheWindowPaintsTheDemoWhileItIsDownloadedAndMonitored)
{
    const auto workspace = std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace";
    TLibrary library;
    ASSERT_EQ(loadLibrary(library, workspace), "");
    QTemporaryDir dir;
    TFixedMeasurer measurer { 6, 12 };
    TProjekt project(&library);
    project.SetMeasurer(&measurer);
    project.startDir = dir.path().toStdString();
    ASSERT_EQ(project.Open(pathText(workspace / "demo.qpr")), "");
    ASSERT_FALSE(project.compiled);

    SimProcess sim({});
    ASSERT_FALSE(sim.path().empty());
    TComPort port;
    port.Open(sim.path(), 38400, false, 500, 0);
    TImages images;
    TLinkSession session(project, images, port);
    TPlcSettings settings;
    settings.replyTimeoutMs = 500; // room for a simulator slowed down by sanitizers
    session.state.SetSettings(settings);
    Counter counter;
    session.SetEvents(&counter);

    // The window's thread: everything that touches the model happens here.
    std::string result;
    std::size_t painted = 0;
    int writes = 0;
    std::string recompiled = "not yet";
    std::thread window([&] {
        TLinkState& state = session.state;
        state.downloadAlways = true;
        state.monitorRequested = true;
        state.runRequest = true;
        project.showValues = true;
        session.Start(); // compiles on this thread
        const auto end = std::chrono::steady_clock::now() + kPatience;
        TItem* written = nullptr;
        for (const auto& sheet : project.sheets)
            for (const auto& element : sheet->elements)
                for (const auto& item : element->items)
                    if (!written && item->Size() == 16 && !item->IsConst() && item->Address() >= 0)
                        written = item.get();
        while (!state.workerFinished && state.polls < kPolls && std::chrono::steady_clock::now() < end) {
            painted += paint(project);
            if (project.ram.HasNewData()) {
                project.ram.ClearNewData();
                if (written && project.online && writes < 3) {
                    written->StoreValue(written->value);
                    ++writes;
                }
                // Compiling again while the worker monitors: the worker
                // keeps the images it was given.
                if (state.polls >= 5 && recompiled == "not yet") {
                    project.compiled = false;
                    recompiled = session.Compile();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        result = session.Stop();
        session.Requests().Wait();
        painted += paint(project);
    });
    window.join();

    EXPECT_EQ(result, " Terminated.");
    EXPECT_FALSE(session.Failed());
    EXPECT_GE(session.state.polls, kPolls);
    EXPECT_TRUE(session.state.downloaded);
    EXPECT_GT(painted, 0u);
    EXPECT_GT(writes, 0);
    EXPECT_EQ(counter.written, writes);
    EXPECT_EQ(recompiled, "");
    ASSERT_NE(session.Compilation(), nullptr) << "kept for the memory report";
    EXPECT_FALSE(session.Compilation()->UsageReport().empty());
}
