// The transfer worker against quorix-sim on a pseudo-terminal: the same
// process boundary, serial line and timing as with a controller. Each test
// starts its own simulator; what the simulator's flash holds at the end is
// read from the dump it writes as it stops. No test depends on how long
// anything takes.

#include "ImageFixture.h"
#include "SimProcess.h"

#include "Cp1250.h"
#include "TImages.h"
#include "TLinkSession.h"
#include "TProjekt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

using namespace qx;
using namespace qx::test;

namespace {

constexpr auto kPatience = std::chrono::seconds(120);

// The tool's side of one simulator: port, project, images, session.
struct Line {
    QTemporaryDir dir;
    QString dump = dir.filePath("flash.bin");
    SimProcess sim;
    TComPort port;
    TProjekt project;
    TImages images;
    TLinkSession session { project, images, port };

    explicit Line(QStringList args, int replyTimeoutMs = 250) : sim(args << "--flash-dump" << dump)
    {
        if (sim.path().empty())
            throw std::runtime_error("quorix-sim printed no path");
        port.Open(sim.path(), 38400, false, 500, 0);
        TPlcSettings settings;
        // Room for a simulator slowed down by a loaded machine or sanitizers.
        settings.replyTimeoutMs = replyTimeoutMs;
        session.state.SetSettings(settings);
        fillImages(images, { 3000, 300, 200, 400 });
        project.compiled = true;
    }

    ~Line() { session.Stop(); }

    void waitFor(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                throw std::runtime_error("the state never came");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::string run()
    {
        session.Start();
        waitFor([&] { return session.state.workerFinished.load(); });
        return session.state.FinalText(session.Stop());
    }

    // Stops the simulator and compares its flash with the images.
    void expectFlashHoldsTheImages()
    {
        ASSERT_EQ(sim.stop(), 0);
        std::ifstream in(dump.toStdString(), std::ios::binary);
        const std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(in), {} };
        const Flash expected = expectedFlash(images);
        ASSERT_EQ(bytes.size(), expected.code.size() + expected.data.size());
        EXPECT_TRUE(std::equal(expected.code.begin(), expected.code.end(), bytes.begin())) << "code flash";
        EXPECT_TRUE(std::equal(expected.data.begin(), expected.data.end(), bytes.begin() + long(expected.code.size())))
            << "data flash";
    }
};

} // namespace

TEST(WorkerLine, DownloadThenCompareFindsTheProjectsEqual)
{
    Line line({});
    line.session.state.compareRequested = true;
    EXPECT_EQ(line.run(), "Byl zjištěn rozdíl."_w);
    line.session.state.downloadRequested = true;
    EXPECT_EQ(line.run(), "O.K.");
    line.session.state.compareRequested = true;
    EXPECT_EQ(line.run(), "CRC projektů jsou shodná."_w);
    line.expectFlashHoldsTheImages();
}

// A fifth of the replies dropped or spoiled: the exchanges are repeated, and
// flash holds the images byte for byte (nothing lost, nothing programmed
// twice with other data). The faults follow the seed; with three attempts an
// exchange still fails once in 125 at this rate, which this seed's sequence
// does not come to.
TEST(WorkerLine, DownloadCompletesThroughALineThatLosesAFifthOfTheReplies)
{
    Line line({ "--drop", "0.1", "--corrupt", "0.1", "--seed", "6" }, 100);
    line.session.state.downloadAlways = true;
    EXPECT_EQ(line.run(), "O.K.");
    EXPECT_GT(line.session.state.failedAttempts, 0u);
    line.session.state.compareRequested = true;
    EXPECT_EQ(line.run(), "CRC projektů jsou shodná."_w);
    line.expectFlashHoldsTheImages();
}

TEST(WorkerLine, DownloadIsRefusedForHardwareTheControllerIsNot)
{
    Line line({ "--id", "Dravik CPU-16 v2.3" });
    line.session.state.SetHardware({ "X" });
    line.session.state.downloadAlways = true;
    EXPECT_EQ(line.run(), "Projekt je určen pro hardware X!"_w);
    EXPECT_TRUE(line.session.Failed());
}

// Replies paced as a real 38400-baud line, so that the download's 24 parts
// take well over a second; it is told to stop after its first part, and the
// port serves the next download.
TEST(WorkerLine, TerminationDuringADownloadLeavesThePortUsable)
{
    Line line({ "--baud", "38400" });
    TLinkState& state = line.session.state;
    state.downloadAlways = true;
    line.session.Start();
    line.waitFor([&] { return state.downloading && state.blocksRemaining < 25; });
    const std::string text = line.session.Stop();
    EXPECT_EQ(text, " Terminated.");
    EXPECT_FALSE(line.session.Failed());
    EXPECT_FALSE(state.downloaded);

    state.downloadRequested = true;
    EXPECT_EQ(line.run(), "O.K.");
    state.compareRequested = true;
    EXPECT_EQ(line.run(), "CRC projektů jsou shodná."_w);
    line.expectFlashHoldsTheImages();
}

// The simulator is paused (SIGSTOP) while monitoring; the worker's next
// exchange goes unanswered, the simulator is resumed, and monitoring goes on.
TEST(WorkerLine, MonitoringSurvivesTheSimulatorPausingAndResuming)
{
    Line line({});
    TLinkState& state = line.session.state;
    std::atomic<bool> paused { false };
    line.session.attemptFailed = [&] {
        if (paused.exchange(false))
            ::kill(line.sim.pid(), SIGCONT);
    };
    state.monitorRequested = true;
    line.session.Start();
    line.waitFor([&] { return state.connected && state.polls >= 3; });

    paused = true;
    ::kill(line.sim.pid(), SIGSTOP);
    line.waitFor([&] { return !paused; });
    const uint64_t polls = state.polls;
    line.waitFor([&] { return state.polls >= polls + 5 || state.workerFinished; });
    EXPECT_FALSE(state.workerFinished);
    EXPECT_GE(state.failedAttempts, 1u);
    EXPECT_EQ(line.session.Stop(), " Terminated.");
    EXPECT_FALSE(line.session.Failed());
}

// Paused for longer than all the attempts of an exchange: monitoring goes on
// with the values marked stale, tries again, and resumes by itself (with the
// run request raised meanwhile) once the simulator answers again.
TEST(WorkerLine, MonitoringOutlastsADeadLineAndResumesByItself)
{
    Line line({});
    TLinkState& state = line.session.state;
    state.monitorRequested = true;
    line.session.Start();
    line.waitFor([&] { return state.connected && state.polls >= 3 && state.Status()[1] == 2; });
    EXPECT_TRUE(state.IsFresh(0, 4));

    ::kill(line.sim.pid(), SIGSTOP);
    line.waitFor([&] { return state.linkLost.load(); });
    const uint64_t failed = state.failedAttempts;
    line.waitFor([&] { return state.failedAttempts >= failed + 4 || state.workerFinished; });
    EXPECT_FALSE(state.workerFinished);
    EXPECT_TRUE(state.connected);
    EXPECT_TRUE(line.project.online);
    EXPECT_FALSE(state.IsFresh(0, 4));
    EXPECT_EQ(state.ProgressText().rfind("Spojení přerušeno"_w, 0), 0u) << state.ProgressText();
    state.runRequest = true;

    const uint64_t polls = state.polls;
    ::kill(line.sim.pid(), SIGCONT);
    line.waitFor([&] { return (!state.linkLost && state.polls > polls + 2 && state.Status()[1] == 3) || state.workerFinished; });
    EXPECT_FALSE(state.workerFinished);
    EXPECT_TRUE(state.IsFresh(0, 4));
    EXPECT_FALSE(state.runRequest);
    EXPECT_EQ(state.ProgressText().rfind("Run  Perioda="_w, 0), 0u) << state.ProgressText();
    EXPECT_EQ(line.session.Stop(), " Terminated.");
    EXPECT_FALSE(line.session.Failed());
}

// Within a download the same fault still ends it with its message, and the
// port serves the next download.
TEST(WorkerLine, ADownloadThroughADeadLineFailsAndThePortStaysUsable)
{
    Line line({});
    TLinkState& state = line.session.state;
    state.downloadAlways = true;
    line.session.Start();
    line.waitFor([&] { return (state.downloading && state.blocksRemaining < 25) || state.workerFinished; });
    ::kill(line.sim.pid(), SIGSTOP);
    line.waitFor([&] { return state.workerFinished.load(); });
    EXPECT_EQ(line.session.Stop(), "Chyba komunikace");
    EXPECT_TRUE(line.session.Failed());
    ::kill(line.sim.pid(), SIGCONT);

    state.downloadAlways = true;
    EXPECT_EQ(line.run(), "O.K.");
    line.expectFlashHoldsTheImages();
}

// The simulator ends and another starts on the same link path: the worker
// opens the device afresh and monitors the new one.
TEST(WorkerLine, MonitoringReconnectsToASimulatorStartedAgainOnTheSamePath)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("plc");
    Line line({ "--link", link });
    TLinkState& state = line.session.state;
    line.port.Open(link.toStdString(), 38400, false, 500, 0); // by the path that stays
    state.monitorRequested = true;
    line.session.Start();
    line.waitFor([&] { return state.connected && state.polls >= 3; });

    line.sim.stop();
    line.waitFor([&] { return state.linkLost || state.workerFinished; });
    EXPECT_FALSE(state.workerFinished);
    const uint64_t polls = state.polls;
    SimProcess again({ "--link", link });
    ASSERT_FALSE(again.path().empty());
    line.waitFor([&] { return (!state.linkLost && state.polls > polls + 2) || state.workerFinished; });
    EXPECT_FALSE(state.workerFinished);
    EXPECT_TRUE(state.IsFresh(0, 4));
    EXPECT_EQ(line.session.Stop(), " Terminated.");
}
