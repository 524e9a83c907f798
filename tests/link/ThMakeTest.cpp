// The transfer worker against the simulated controller in-process: the
// line is an in-memory stream whose far end is the controller's frame
// receiver, so every telegram can be seen and every reply spoiled at will.
// The worker runs on its own thread as in the program; the tests wait for
// states, never for times.

#include "ImageFixture.h"
#include "ModelFixture.h"

#include "TBreakpoint.h"
#include "TLinkEvents.h"
#include "TFrameReceiver.h"
#include "TLinkSession.h"
#include "TLoopbackStream.h"
#include "TSimController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ranges>
#include <thread>

using namespace qx;
using namespace qx::test;
using qx::sim::TSimController;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr auto kPatience = std::chrono::seconds(60);

// A request as the controller received it.
struct Request {
    uint8_t service = 0;
    uint8_t readArea = 0;
    uint16_t readAddress = 0;
    uint8_t readCount = 0;
    uint8_t writeArea = 0;
    uint16_t writeAddress = 0;
    Bytes data;
    int command = -1; // the command number of a write to the command area

    bool writesFlash() const { return !data.empty() && (writeArea == area::kCodeFlash || writeArea == area::kDataFlash); }
};

Request decode(const Bytes& f)
{
    Request r;
    auto at16 = [&](std::size_t i) { return uint16_t(f[i] | f[i + 1] << 8); };
    r.service = f[7];
    if (r.service == service::kWrite) {
        r.writeArea = f[8];
        r.writeAddress = at16(9);
        r.data.assign(f.begin() + 12, f.begin() + 12 + f[11]);
    } else {
        r.readArea = f[8];
        r.readAddress = at16(9);
        r.readCount = f[11];
        if (r.service == service::kWriteRead) {
            r.writeArea = f[12];
            r.writeAddress = at16(13);
            r.data.assign(f.begin() + 16, f.begin() + 16 + f[15]);
        }
    }
    if (r.writeArea == area::kCommand && r.data.size() == 4) {
        uint16_t seed;
        uint8_t c;
        TScrambler::splitCommand(uint32_t(r.data[0] | r.data[1] << 8 | r.data[2] << 16 | uint32_t(r.data[3]) << 24), seed, c);
        r.command = c;
    }
    return r;
}

// What the request queue reports, and on which thread.
struct Recorder : TLinkEvents {
    void ValueWritten(const TRamWrite& write, const std::string& error) override
    {
        std::lock_guard guard(lock);
        writes.emplace_back(write.bitAddress, error);
        onCallersThread = onCallersThread || std::this_thread::get_id() == caller;
    }
    void BreakpointDone(int32_t slot, const std::string& error) override
    {
        std::lock_guard guard(lock);
        slotResults.emplace_back(slot, error);
    }
    void SettingsRead(const TControllerSettings& s, const std::string& error) override
    {
        std::lock_guard guard(lock);
        settings = s;
        results.push_back(error);
    }
    void ConfigWritten(const std::string& text, bool) override
    {
        std::lock_guard guard(lock);
        results.push_back(text);
    }
    std::vector<std::pair<int32_t, std::string>> breakpoints()
    {
        std::lock_guard guard(lock);
        return slotResults;
    }

    std::mutex lock;
    std::thread::id caller = std::this_thread::get_id();
    bool onCallersThread = false;
    std::vector<std::pair<int32_t, std::string>> writes, slotResults;
    std::vector<std::string> results;
    TControllerSettings settings;
};

class Worker : public ModelTest {
protected:
    Worker()
    {
        sim.msClock = [this] { return simMs.load(); };
        auto s = std::make_unique<TLoopbackStream>();
        stream = s.get();
        port = std::make_unique<TComPort>(std::move(s));
        port->Open("sim", 38400, false, 500, 0);
        // On the worker's thread (and on ours for value writes and breakpoints).
        stream->setResponder([this](std::span<const uint8_t> w, TLoopbackStream& st) {
            std::vector<Bytes> frames;
            receiver.feed(w.data(), w.size(), frames);
            for (const Bytes& f : frames) {
                std::optional<Bytes> reply;
                std::function<void(const Request&, std::optional<Bytes>&)> spoiler;
                {
                    // The simulator under the lock: tests change its RAM
                    // while the worker polls.
                    std::lock_guard guard(lock);
                    reply = sim.handle(f);
                    received.push_back(decode(f));
                    spoiler = spoil;
                }
                if (spoiler)
                    spoiler(decode(f), reply);
                if (reply)
                    st.queueInput(*reply);
            }
        });
        fillImages(images);
        project.compiled = true;
        project.loop = 7;
        session = std::make_unique<TLinkSession>(project, images, *port);
        session->clock = [] { return std::time_t(65536 + 99); };
    }

    ~Worker() override { session.reset(); }

    // Runs the worker on the requests raised until it has finished; its text.
    std::string run()
    {
        session->Start();
        waitFor([&] { return state().workerFinished.load(); });
        return session->Stop();
    }

    // Ends the test (by an exception) when the state has not come long after
    // it should have.
    void waitFor(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                throw std::runtime_error("the state never came");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<Request> requests()
    {
        std::lock_guard guard(lock);
        return received;
    }

    std::vector<int> commands()
    {
        std::vector<int> out;
        for (const Request& r : requests())
            if (r.command >= 0)
                out.push_back(r.command);
        return out;
    }

    void forget()
    {
        std::lock_guard guard(lock);
        received.clear();
    }

    void setSpoil(std::function<void(const Request&, std::optional<Bytes>&)> f)
    {
        std::lock_guard guard(lock);
        spoil = std::move(f);
    }

    void expectFlashHoldsTheImages()
    {
        const Flash expected = expectedFlash(images);
        EXPECT_TRUE(std::ranges::equal(sim.codeFlash(), expected.code)) << "code flash";
        EXPECT_TRUE(std::ranges::equal(sim.dataFlash(), expected.data)) << "data flash";
    }

    TLinkState& state() { return session->state; }
    // A byte of the simulator's RAM changed while the worker may be polling.
    void setSimByte(std::size_t offset, uint8_t value)
    {
        std::lock_guard guard(lock);
        sim.ram()[offset] = value;
    }

    TSimController sim { 1 };
    sim::TFrameReceiver receiver;
    TLoopbackStream* stream = nullptr;
    std::unique_ptr<TComPort> port;
    TImages images;
    std::unique_ptr<TLinkSession> session;
    std::atomic<int64_t> simMs { 1000 };

    std::mutex lock;
    std::vector<Request> received;
    std::function<void(const Request&, std::optional<Bytes>&)> spoil;
};

} // namespace

TEST_F(Worker, DownloadsEverySectionThenComparesEqual)
{
    state().compareRequested = true;
    EXPECT_EQ(state().FinalText(run()), "Byl zjištěn rozdíl."_w) << "an empty controller";

    forget();
    state().downloadRequested = true;
    EXPECT_EQ(run(), "O.K.");
    EXPECT_FALSE(session->Failed());
    EXPECT_TRUE(state().downloaded);
    expectFlashHoldsTheImages();
    EXPECT_EQ(commands(), (std::vector<int> { 255, 10, 9 })) << "compare, then erase code and data";
    EXPECT_EQ(sim.configBlock()[2], 7) << "the project's Loop went with the configuration";
    for (const Request& r : requests())
        if (r.writesFlash()) {
            EXPECT_EQ(r.service, service::kWriteRead);
            EXPECT_LE(r.data.size(), 236u);
            EXPECT_EQ(r.readCount, 0);
        }

    state().compareRequested = true;
    EXPECT_EQ(state().FinalText(run()), "CRC projektů jsou shodná."_w);

    // A download of what the controller holds already sends nothing more,
    // unless it is forced.
    forget();
    state().downloadRequested = true;
    EXPECT_EQ(run(), "O.K.");
    EXPECT_EQ(commands(), std::vector<int> { 255 });
    forget();
    state().downloadAlways = true;
    EXPECT_EQ(run(), "O.K.");
    EXPECT_EQ(commands(), (std::vector<int> { 10, 9 }));
    expectFlashHoldsTheImages();
}

TEST_F(Worker, CompilesWhenNeededAndEndsOnACompilationError)
{
    project.compiled = false;
    images.resetAll();
    session->compile = [&] {
        state().compileStep = 3;
        fillImages(images, {}, "Compiled");
        project.compiled = true;
        return std::string();
    };
    state().downloadRequested = true;
    EXPECT_EQ(run(), "O.K.");
    expectFlashHoldsTheImages();

    forget();
    project.compiled = false;
    session->compile = [] { return std::string("Chyba kompilace:List1:U1:Run(0):Unknown operand"); };
    state().downloadRequested = true;
    EXPECT_EQ(run(), "Chyba kompilace:List1:U1:Run(0):Unknown operand");
    EXPECT_TRUE(session->Failed());
    EXPECT_TRUE(requests().empty());
    EXPECT_FALSE(state().downloadRequested) << "requests are consumed";
}

TEST_F(Worker, RefusesAProjectForOtherHardwareBeforeErasingAnything)
{
    sim.setIdText("Dravik CPU-16 v2.3");
    state().SetHardware({ "CPU-16", "X" });
    state().downloadAlways = true;
    EXPECT_EQ(run(), "Projekt je určen pro hardware X!"_w);
    EXPECT_TRUE(session->Failed());
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(state().IdText(), "Dravik CPU-16 v2.3");

    state().SetHardware({ "CPU-16", "v2" });
    state().downloadAlways = true;
    EXPECT_EQ(run(), "O.K.");
    expectFlashHoldsTheImages();
}

// Lost replies after the controller has programmed a part, spoiled replies,
// and a lost reply to the comparison's read: each exchange is repeated after
// the key is seeded afresh, and flash ends up holding exactly the images.
TEST_F(Worker, RepeatsLostAndSpoiledRepliesWithoutSpoilingFlash)
{
    int flashWrites = 0, flashReads = 0;
    setSpoil([&](const Request& r, std::optional<Bytes>& reply) {
        if (r.writesFlash() && ++flashWrites % 3 == 1)
            reply.reset();
        if (r.writesFlash() && flashWrites % 3 == 2 && reply)
            reply->back() ^= 0x40; // end byte spoiled
        if (r.readArea == area::kDataFlash && r.readCount == 64 && ++flashReads == 2)
            reply.reset();
    });
    state().downloadRequested = true;
    EXPECT_EQ(run(), "O.K.");
    expectFlashHoldsTheImages();
    EXPECT_GT(state().failedAttempts, 5u);
    EXPECT_GT(std::ranges::count(commands(), 255), 5) << "the key is seeded afresh after each failed flash write";

    state().compareRequested = true;
    EXPECT_EQ(state().FinalText(run()), "CRC projektů jsou shodná."_w) << "after a lost read reply too";
    EXPECT_EQ(flashReads, 3);
}

TEST_F(Worker, GivesUpAfterTheAttemptsWithCommunicationError)
{
    setSpoil([](const Request&, std::optional<Bytes>& reply) { reply.reset(); });
    state().downloadRequested = true;
    EXPECT_EQ(run(), "Chyba komunikace");
    EXPECT_TRUE(session->Failed());
    EXPECT_EQ(requests().size(), 3u) << "the comparison's first command, three times";
    EXPECT_EQ(stream->resets(), 3);
    EXPECT_EQ(state().failedAttempts, 3u);
}

TEST_F(Worker, TerminationDuringADownloadEndsBetweenPartsAndLeavesThePortUsable)
{
    int flashWrites = 0;
    setSpoil([&](const Request& r, std::optional<Bytes>&) {
        if (r.writesFlash() && ++flashWrites == 3)
            session->RequestStop();
    });
    state().downloadAlways = true;
    EXPECT_EQ(run(), " Terminated.");
    EXPECT_FALSE(session->Failed());
    EXPECT_EQ(flashWrites, 3) << "no part after the request to stop";
    EXPECT_FALSE(state().downloading);
    EXPECT_FALSE(state().downloaded);

    setSpoil(nullptr);
    TPlcSettings settings;
    TPlc plc(*port, settings);
    EXPECT_TRUE(plc.readStatus());
    state().downloadAlways = true;
    EXPECT_EQ(run(), "O.K.");
    expectFlashHoldsTheImages();
}

// RAM is polled in reads of 244 bytes, the last one shorter, then the top
// 256 bytes of the data section in two reads of 128.
TEST_F(Worker, PollReadsTheUsedDataInFewestReadsAndTheTopInTwo)
{
    using Reads = std::vector<std::pair<uint16_t, uint8_t>>;
    const struct {
        int32_t used;
        Reads reads;
    } cases[] = {
        { 0, {} },
        { 100, { { 0, 100 } } },
        { 244, { { 0, 244 } } },
        { 245, { { 0, 244 }, { 244, 1 } } },
        { 600, { { 0, 244 }, { 244, 244 }, { 488, 112 } } },
    };
    session->polled = [&] { session->RequestStop(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        ImageSizes sizes;
        sizes.data = c.used;
        fillImages(images, sizes);
        forget();
        state().monitorRequested = true;
        EXPECT_EQ(run(), " Terminated.");
        Reads reads;
        for (const Request& r : requests())
            if (r.service == service::kRead && r.readArea == area::kRam)
                reads.emplace_back(r.readAddress, r.readCount);
        Reads expected = c.reads;
        expected.insert(expected.end(), { { 0xA00, 128 }, { 0xA80, 128 } });
        EXPECT_EQ(reads, expected);
    }
}

TEST_F(Worker, ThePollPlanDecidesTheRamReadsAndKeepsTheLastValues)
{
    using Reads = std::vector<std::pair<uint16_t, uint8_t>>;
    ImageSizes sizes;
    sizes.data = 600;
    fillImages(images, sizes);
    state().monitorRequested = true;
    session->Start();
    waitFor([&] { return state().polls >= 1; });
    // The RAM reads of one whole poll, after the plan has been taken: those
    // between two polls' status block reads.
    auto readsOfAPoll = [&] {
        forget();
        const uint64_t from = state().polls;
        waitFor([&] { return state().polls >= from + 3; });
        Reads reads;
        int statusReads = 0;
        for (const Request& r : requests()) {
            if (r.service != service::kRead)
                continue;
            if (r.readArea == area::kCommand && ++statusReads == 3)
                break;
            if (r.readArea == area::kRam && statusReads == 2)
                reads.emplace_back(r.readAddress, r.readCount);
        }
        return reads;
    };
    // A window may catch a poll that was under way when the plan changed (a
    // slow run, ThreadSanitizer's): the plan holds from a later whole poll.
    auto settledReads = [&](const Reads& expected) {
        Reads reads;
        for (int attempt = 0; attempt < 5 && reads != expected; ++attempt)
            reads = readsOfAPoll();
        return reads;
    };
    EXPECT_EQ(settledReads({ { 0, 244 }, { 244, 244 }, { 488, 112 }, { 0xA00, 128 }, { 0xA80, 128 } }),
              (Reads { { 0, 244 }, { 244, 244 }, { 488, 112 }, { 0xA00, 128 }, { 0xA80, 128 } }))
        << "no plan: the full poll";

    TPollPlan sheet1;
    sheet1.Add(0x10, 4);
    sheet1.Add(0x30, 2); // the gap is cheaper than an exchange at 38400
    state().SetPollPlan(sheet1);
    EXPECT_EQ(settledReads({ { 0x10, 0x22 } }), (Reads { { 0x10, 0x22 } }));
    EXPECT_TRUE(state().IsFresh(0x10, 4));
    EXPECT_FALSE(state().IsFresh(0x100, 2));

    setSimByte(0x12, 0x5A);
    waitFor([&] {
        project.ram.ClearNewData();
        return project.ram.ReadByte(0x612 * 8) == 0x5A;
    });
    TPollPlan sheet2;
    sheet2.Add(0x100, 2);
    sheet2.Add(0xA10, 1); // an input shown on the sheet
    sheet2.SetReadsTop(true);
    state().SetPollPlan(sheet2);
    EXPECT_EQ(settledReads({ { 0x100, 2 }, { 0xA00, 244 }, { 0xAF4, 12 } }),
              (Reads { { 0x100, 2 }, { 0xA00, 244 }, { 0xAF4, 12 } }));
    setSimByte(0x12, 0x00);
    const uint64_t later = state().polls + 2;
    waitFor([&] { return state().polls >= later; });
    project.ram.ClearNewData();
    EXPECT_EQ(project.ram.ReadByte(0x612 * 8), 0x5A) << "the last value read stays, marked stale";
    EXPECT_FALSE(state().IsFresh(0x12, 1));
    EXPECT_TRUE(state().IsFresh(0x100, 2));

    state().fullPoll = true;
    EXPECT_EQ(settledReads({ { 0, 244 }, { 244, 244 }, { 488, 112 }, { 0xA00, 128 }, { 0xA80, 128 } }),
              (Reads { { 0, 244 }, { 244, 244 }, { 488, 112 }, { 0xA00, 128 }, { 0xA80, 128 } }))
        << "the full poll whatever the plan";
    EXPECT_EQ(session->Stop(), " Terminated.");
}

TEST_F(Worker, ADeadLineLeavesMonitoringRunningWithStaleValuesUntilRepliesReturn)
{
    state().monitorRequested = true;
    session->Start();
    waitFor([&] { return state().connected && state().polls >= 2 && state().Status()[1] == 2; });
    EXPECT_TRUE(state().IsFresh(0, 4));

    setSpoil([](const Request&, std::optional<Bytes>& reply) { reply.reset(); });
    waitFor([&] { return state().linkLost.load(); });
    EXPECT_TRUE(state().connected);
    EXPECT_TRUE(project.online);
    EXPECT_FALSE(state().IsFresh(0, 4));
    EXPECT_EQ(state().ProgressText().rfind("Spojení přerušeno"_w, 0), 0u) << state().ProgressText();
    state().runRequest = true;
    const uint64_t failed = state().failedAttempts;
    waitFor([&] { return state().failedAttempts >= failed + 6; }); // two more passes, still trying

    const uint64_t polls = state().polls;
    setSpoil({});
    waitFor([&] { return !state().linkLost && state().polls > polls && state().Status()[1] == 3; });
    EXPECT_TRUE(state().IsFresh(0, 4));
    EXPECT_FALSE(state().runRequest) << "the run request waited for the line";
    EXPECT_EQ(session->Stop(), " Terminated.");
    EXPECT_FALSE(session->Failed());
    EXPECT_TRUE(std::ranges::all_of(sim.controlBlock(), [](uint8_t b) { return b == 0; }));
}

TEST_F(Worker, MonitoringResetsAStoppedControllerAndServesItsRequests)
{
    state().monitorRequested = true;
    session->Start();
    auto stateByte = [&] { return state().Status()[1]; };
    auto loops = [&] { return state().Status()[4] | state().Status()[5] << 8; };
    waitFor([&] { return state().connected && state().polls >= 2 && stateByte() == 2; });
    EXPECT_EQ(commands(), (std::vector<int> { 255, 10, 9, 1 })) << "downloaded, found stopped and reset";
    EXPECT_TRUE(project.online);
    EXPECT_EQ(state().ProgressText().rfind("Wait  Perioda=7000us (Smyčka="_w, 0), 0u) << state().ProgressText();

    state().runRequest = true;
    waitFor([&] { return stateByte() == 3; });
    simMs += 70;
    waitFor([&] { return loops() >= 10; });

    // A value written online goes to the controller while the worker polls,
    // and comes back in the RAM image.
    project.ram.WriteWord(0x620 * 8, 0x4321);
    waitFor([&] {
        project.ram.ClearNewData();
        return project.ram.ReadWord(0x620 * 8) == 0x4321;
    });
    EXPECT_EQ(sim.ram()[0x20], 0x21);

    state().waitRequest = true;
    waitFor([&] { return stateByte() == 2; });
    const int before = loops();
    state().stepRequest = true;
    waitFor([&] { return loops() == before + 1; });

    EXPECT_EQ(session->Stop(), " Terminated.");
    EXPECT_FALSE(session->Failed());
    EXPECT_FALSE(project.online);
    EXPECT_FALSE(state().connected);
    EXPECT_TRUE(std::ranges::all_of(sim.controlBlock(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(commands(), (std::vector<int> { 255, 10, 9, 1, 3, 2, 4 }));
}

TEST_F(Worker, BreakpointsTakeSlotsArmByTheSignalSizeAndShowWhenTheyHit)
{
    module("WATCH", { { "b", 1 }, { "c", 8 }, { "d", 8 }, { "w", 16 }, { "l", 32 }, { "odd", 4 } },
           { QPoint(0, 8), QPoint(0, 16), QPoint(0, 24), QPoint(40, 8), QPoint(40, 16), QPoint(40, 24) });
    std::vector<TPin*> pins;
    const std::pair<const char*, int32_t> addresses[] = {
        { "b", 0x611 * 8 + 3 }, { "c", 0x613 * 8 }, { "d", 0x614 * 8 }, { "w", 0x616 * 8 }, { "l", 0x618 * 8 }, { "odd", 0x61C * 8 },
    };
    for (int e = 0; e < 2; ++e) {
        TGrafPrvek* element = sheet->AddElement("WATCH", 100 + 100 * e, 100);
        for (const auto& [name, address] : addresses) {
            element->FindItem(name)->address = address;
            pins.push_back(pin(element, name));
        }
    }

    project.compiled = true; // placing elements cleared it

    state().monitorRequested = true;
    session->Start();
    waitFor([&] { return state().connected && state().polls >= 2 && state().Status()[1] == 2; });

    std::vector<TBreakpoint*> breakpoints;
    for (int i = 0; i < 8; ++i)
        breakpoints.push_back(session->AddBreakpoint(*pins[std::size_t(i)]));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(breakpoints[std::size_t(i)]->slot, i);
    EXPECT_EQ(errorOf([&] { session->AddBreakpoint(*pins[8]); }), "Breakpoint not available");

    // RAM holds the initial data after the reset: the word at 0x616 is the
    // image's, so a breakpoint on it with that value holds on every pass.
    const int32_t word = images.data().ReadWord(0x616);
    const struct {
        int index;
        int32_t value;
        sim::TBreakpointSlot slot;
        int32_t shown;
    } arm[] = {
        { 0, 1, { 3, 0x0800, 0x610, 0x0800 }, 1 },                // bit 11 of the word
        { 1, 0xAB, { 3, 0xAB00, 0x612, 0xFF00 }, 0xAB },          // odd byte: high half
        { 2, 0x1CD, { 3, 0x00CD, 0x614, 0x00FF }, 0xCD },         // even byte: low half
        { 3, word, { 3, uint32_t(word), 0x616, 0xFFFF }, word },
        { 4, -2, { 3, 0xFFFFFFFE, 0x618, 0 }, -2 },               // a long: mask 0
    };
    for (const auto& a : arm) {
        SCOPED_TRACE(a.index);
        TBreakpoint& b = *breakpoints[std::size_t(a.index)];
        ASSERT_TRUE(session->ArmBreakpoint(b, 3, a.value));
        const sim::TBreakpointSlot s = sim.slot(a.index);
        EXPECT_EQ(s.passes, a.slot.passes);
        EXPECT_EQ(s.value, a.slot.value);
        EXPECT_EQ(s.wordAddress, a.slot.wordAddress);
        EXPECT_EQ(s.mask, a.slot.mask);
        EXPECT_EQ(session->BreakpointValue(b), a.shown);
        EXPECT_TRUE(b.SlotFlag());
    }
    EXPECT_EQ(errorOf([&] { session->ArmBreakpoint(*breakpoints[5], 1, 1); }), "Breakpoint:Unknown item size:4");
    EXPECT_EQ(errorOf([&] { session->BreakpointValue(*breakpoints[5]); }), "Breakpoint value:Unknown item size:4");

    // Running, the word's slot counts down to 0 and the program waits; the
    // next poll shows that breakpoint no longer armed.
    state().runRequest = true;
    waitFor([&] { return state().Status()[1] == 3; });
    simMs += 100;
    waitFor([&] { return state().Status()[1] == 2 && !breakpoints[3]->SlotFlag(); });
    EXPECT_EQ(state().Status()[4], 3);
    EXPECT_TRUE(breakpoints[1]->SlotFlag());
    ASSERT_TRUE(session->RefreshBreakpoint(*breakpoints[3]));
    EXPECT_EQ(sim.slot(3).passes, 0u);

    // The same without waiting: posted, and reported on the request thread.
    Recorder recorder;
    session->SetEvents(&recorder);
    session->PostArmBreakpoint(*breakpoints[3], 5, word);
    session->PostRefreshBreakpoint(*breakpoints[3]);
    session->Requests().Wait();
    EXPECT_EQ(recorder.breakpoints(), (std::vector<std::pair<int32_t, std::string>> { { 3, "" }, { 3, "" } }));
    EXPECT_EQ(sim.slot(3).passes, 5u);
    EXPECT_TRUE(breakpoints[3]->SlotFlag());

    // Deleting an armed breakpoint disarms its slot; its slot is free again.
    session->DeleteBreakpoint(breakpoints[1]);
    session->Requests().Wait();
    EXPECT_EQ(sim.slot(1).passes, 0u);
    EXPECT_EQ(sim.slot(1).value, 0u);
    EXPECT_EQ(pins[1]->breakpoint, nullptr);
    EXPECT_EQ(session->AddBreakpoint(*pins[8])->slot, 1);

    EXPECT_EQ(session->Stop(), " Terminated.");
    EXPECT_TRUE(project.breakpoints.empty());
    EXPECT_EQ(pins[0]->breakpoint, nullptr);
    EXPECT_TRUE(std::ranges::all_of(sim.controlBlock(), [](uint8_t b) { return b == 0; }));
}

// The upgrade sends the code image without its erased words, the three entry
// addresses, resets the controller without waiting for an answer, and seeds.
TEST_F(Worker, UpgradeSendsTheCodeWithoutErasedWordsAndRestartsTheController)
{
    images.resetAll();
    TEPROM& code = images.code();
    for (int32_t a = 0; a < 0x80; ++a)
        code.WriteByte(code.base + 0x100 + a, a + 1);
    for (int32_t a = 0; a < 0x200; ++a)
        code.WriteByte(0xFE4000 + a, a ^ 0x5A);
    for (int32_t at : { 0xFF7F00, 0xFF7F04, 0xFF7F08 })
        images.desc().WriteLong(at, code.base);
    state().upgradeRequested = true;
    EXPECT_EQ(run(), "O.K.");
    EXPECT_EQ(state().blocksRemaining, 0);

    std::vector<std::pair<uint16_t, std::size_t>> writes;
    for (const Request& r : requests())
        if (r.writesFlash())
            writes.emplace_back(r.writeAddress, r.data.size());
    const std::vector<std::pair<uint16_t, std::size_t>> expected = {
        { 0x0102, 236 }, { 0x4000, 236 }, { 0x40EC, 236 }, { 0x41D8, 236 }, { 0x7F00, 12 },
    };
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(commands(), (std::vector<int> { 10, 9, 1, 255 }));
    Flash flash;
    for (int32_t a = 0; a < code.length; ++a)
        flash.code[std::size_t((code.base & 0xFFFF) + a)] = code.bytes()[std::size_t(a)];
    EXPECT_TRUE(std::ranges::equal(sim.codeFlash(), flash.code));
    EXPECT_TRUE(std::ranges::equal(sim.dataFlash().subspan(0x7F00, 12), images.desc().bytes() | std::views::take(12)));
}

// On a line that never answers, an online value write gives control back at
// once: the test holds the telegram on the line until it has seen that, and
// the failure then comes as an event on the request thread.
TEST_F(Worker, AnOnlineValueWriteReturnsAtOnceAndItsFailureComesLater)
{
    Recorder recorder;
    session->SetEvents(&recorder);
    TPlcSettings settings;
    settings.attempts = 2;
    settings.replyTimeoutMs = 1;
    state().SetSettings(settings);
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> held { 0 };
    setSpoil([&](const Request&, std::optional<Bytes>& reply) {
        reply.reset();
        std::unique_lock guard(gate);
        ++held;
        opened.wait(guard, [&] { return open; });
    });
    project.ram.Reset(images.data().base, images.data().length);
    project.ram.Connect(&session->RamWriter());

    project.ram.WriteWord(0x620 * 8, 0x4321);
    waitFor([&] { return held > 0; }); // the telegram is out, and the write has returned
    EXPECT_EQ(session->Requests().Pending(), 1u);
    {
        std::lock_guard guard(recorder.lock);
        EXPECT_TRUE(recorder.writes.empty());
    }
    {
        std::lock_guard guard(gate);
        open = true;
    }
    opened.notify_all();
    session->Requests().Wait();
    EXPECT_EQ(recorder.writes, (std::vector<std::pair<int32_t, std::string>> { { 0x620 * 8, "Chyba komunikace" } }));
    EXPECT_FALSE(recorder.onCallersThread);
    EXPECT_EQ(held, 2) << "both attempts went out";
    EXPECT_EQ(project.ram.ReadWord(0x620 * 8), 0u) << "the image shows what the controller holds";

    // A write outside the data section is refused at once, to the caller.
    EXPECT_NE(errorOf([&] { project.ram.WriteWord(-16, 1); }), "");
    project.ram.Disconnect();
}

TEST_F(Worker, ControllerSettingsAreReadAndWrittenOffTheCallersThread)
{
    sim.setIdText("Dravik CPU-16 v2.3");
    Recorder recorder;
    session->SetEvents(&recorder);
    session->PostReadSettings();
    TPlcConfig config = state().Settings().config;
    config.Loop = 9;
    session->PostWriteConfig(config);
    session->Requests().Wait();
    ASSERT_EQ(recorder.results.size(), 2u);
    EXPECT_EQ(recorder.results[0], "");
    EXPECT_EQ(recorder.results[1], "Konfigurace zapsána do PLC."_w);
    EXPECT_EQ(recorder.settings.idText, "Dravik CPU-16 v2.3");
    EXPECT_EQ(sim.configBlock()[2], 9);
    EXPECT_EQ(state().Settings().config.Loop, 9);

    setSpoil([](const Request&, std::optional<Bytes>& reply) { reply.reset(); });
    TPlcSettings quick = state().Settings();
    quick.replyTimeoutMs = 1;
    state().SetSettings(quick);
    session->PostReadSettings();
    session->Requests().Wait();
    EXPECT_EQ(recorder.results.back(), "Konfiguraci PLC se nepodařilo načíst!"_w);
}
