// The controller's behaviour around the program: reset and Init, Run with
// Code every Loop and Do1ms every millisecond, Wait with Nostep, Step,
// breakpoints, faults, and the process image.

#include "SimProgram.h"
#include "TSimRuntime.h"

#include <gtest/gtest.h>

using qx::sim::TProcessImage;
using qx::sim::TSimRuntime;
using qx::test::SimProgram;
using State = TSimRuntime::State;

namespace {

constexpr uint32_t kCodeCount = 0x0610;   // Code passes, counted by the program
constexpr uint32_t kNostepCount = 0x0612; // Nostep passes
constexpr uint32_t kInitMark = 0x0614;
constexpr uint32_t kLoaded = 0x0616; // a word with an initial value

class SimRuntimeTest : public ::testing::Test {
protected:
    // A program that counts its passes; Do1ms only counts milliseconds.
    void SetUp() override
    {
        p.word(kLoaded, 0x1234);
        p.init("\tmovw [0x0614],#0xA55A\n");
        p.do1ms("");
        p.nostep("\tincw [0x0612]\n");
        p.code("\tincw [0x0610]\n");
    }

    void start(int loopMs = 5)
    {
        p.load(rt);
        rt.setLoopMs(loopMs);
        rt.reset();
    }

    uint16_t word(uint32_t a) const { return rt.bus().peek16(a); }
    uint32_t ms() const { return rt.bus().peek32(SimProgram::kMsCounter); }

    SimProgram p;
    TSimRuntime rt;
};

TEST_F(SimRuntimeTest, ResetLoadsTheInitialDataAndRunsInit)
{
    start();
    rt.bus().write16(kLoaded, 0); // RAM changed before the next reset
    rt.reset();
    EXPECT_EQ(rt.state(), State::Wait);
    EXPECT_EQ(rt.fault(), "");
    EXPECT_EQ(word(kLoaded), 0x1234);
    EXPECT_EQ(word(kInitMark), 0xA55A);
    EXPECT_EQ(word(kCodeCount), 0);
    EXPECT_EQ(rt.loopCounter(), 0u);
}

TEST_F(SimRuntimeTest, RunCallsCodeEveryLoopAndDo1msEveryMillisecond)
{
    start(5);
    rt.run();
    rt.advanceMs(100);
    EXPECT_EQ(rt.state(), State::Run);
    EXPECT_EQ(ms(), 100u);
    EXPECT_EQ(word(kCodeCount), 20);
    EXPECT_EQ(rt.loopCounter(), 20u);
    EXPECT_EQ(rt.periodUs(), 5000u);
    EXPECT_EQ(word(kNostepCount), 0);

    // Loop 0 (from the next pass on): passes back to back, each a few
    // instructions long.
    rt.setLoopMs(0);
    rt.advanceMs(6);
    EXPECT_GT(word(kCodeCount), 100);
    EXPECT_LT(rt.periodUs(), 5u);
}

TEST_F(SimRuntimeTest, WaitRunsNostepAndStepRunsOneCodePass)
{
    start(5);
    rt.advanceMs(50);
    EXPECT_EQ(word(kNostepCount), 10);
    EXPECT_EQ(word(kCodeCount), 0);
    EXPECT_EQ(ms(), 50u); // Do1ms runs while waiting too

    rt.step();
    EXPECT_EQ(rt.state(), State::Wait);
    EXPECT_EQ(word(kCodeCount), 1);
    EXPECT_EQ(rt.loopCounter(), 1u);
    rt.advanceMs(10);
    EXPECT_EQ(word(kCodeCount), 1);

    rt.run();
    rt.advanceMs(10);
    rt.wait();
    const uint16_t stopped = word(kCodeCount);
    rt.advanceMs(20);
    EXPECT_EQ(word(kCodeCount), stopped);
    EXPECT_EQ(rt.loopCounter(), stopped);

    rt.stop();
    rt.advanceMs(20);
    EXPECT_EQ(word(kNostepCount), 16); // nothing runs
    EXPECT_EQ(word(kCodeCount), stopped);
    rt.step(); // goes on from the memory as it is
    EXPECT_EQ(word(kCodeCount), stopped + 1);
    EXPECT_EQ(rt.state(), State::Wait);
    rt.run(); // with nothing owed for the time stopped
    rt.advanceMs(10);
    EXPECT_EQ(word(kCodeCount), stopped + 3);
}

TEST_F(SimRuntimeTest, BreakpointsStopTheProgramAfterTheirPasses)
{
    start(1);
    // Stops on the pass that makes the counter 7 (word, whole mask).
    rt.setSlot(0, { 1, 7, uint16_t(kCodeCount), 0xFFFF });
    // Counts down on every pass where bit 0 is set, but needs 100 of them.
    rt.setSlot(1, { 100, 1, uint16_t(kCodeCount), 0x0001 });
    rt.run();
    rt.advanceMs(50);
    EXPECT_EQ(rt.state(), State::Wait);
    EXPECT_EQ(word(kCodeCount), 7);
    EXPECT_EQ(rt.slot(0).passes, 0u);
    EXPECT_EQ(rt.slot(1).passes, 96u); // passes 1, 3, 5, 7

    // A byte in the high half of a word, and a long (mask 0), after passes.
    rt.setSlot(2, { 2, 0x0900, uint16_t(kCodeCount), 0xFF00 });
    rt.bus().write16(kCodeCount, 0x08FE);
    rt.run();
    rt.advanceMs(50);
    EXPECT_EQ(word(kCodeCount), 0x0901); // 0x0900, then 0x0901 was the second
    rt.setSlot(3, { 1, 0x00AB0905, uint16_t(kCodeCount), 0 });
    rt.bus().write16(kCodeCount + 2, 0x00AB);
    rt.run();
    rt.advanceMs(50);
    EXPECT_EQ(word(kCodeCount), 0x0905);
    EXPECT_EQ(rt.state(), State::Wait);

    // A step counts as a pass.
    rt.setSlot(4, { 1, 0x0906, uint16_t(kCodeCount), 0xFFFF });
    rt.step();
    EXPECT_EQ(rt.slot(4).passes, 0u);
}

TEST_F(SimRuntimeTest, Do1msInterruptsALongPassAndLeavesItsRegistersAlone)
{
    // The Code pass sums 1..6000 in RW3 (bank 0) in about 3.8 ms while
    // Do1ms, in bank 4, uses A, RW2 and the flags itself.
    p.do1ms("\tmovw wa,#0x7777\n\tmovw rw2,wa\n\tcmpw wa,#0\n");
    p.code("\tmovw wa,[0x0600]\n\tmovw [0x0620],wa\n"
           "\tmovw rw2,#6000\n\tmovw rw3,#0\n"
           "loop:\n\tmovw wa,rw3\n\taddw wa,rw2\n\tmovw rw3,wa\n\tdecw rw2\n\tbnz loop\n"
           "\tmovw wa,rw3\n\tmovw [0x0618],wa\n"
           "\tmovw wa,[0x0600]\n\tsubw wa,[<16>0x0620]\n\tmovw [0x0622],wa\n");
    start(5);
    rt.step();
    ASSERT_EQ(rt.fault(), "");
    EXPECT_EQ(word(0x0618), 46136); // 1 + ... + 6000 modulo 65536
    EXPECT_GE(word(0x0622), 3);     // milliseconds counted during the pass
    // Fragments naming rw2 run in the odd bank of their routine.
    EXPECT_EQ(rt.bus().peek16(0x0194), 0);      // RW2 of bank 1
    EXPECT_EQ(rt.bus().peek16(0x01D4), 0x7777); // RW2 of bank 5
}

TEST_F(SimRuntimeTest, FaultsStopTheProgramWithAMessage)
{
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        { "\t.data.b 0x6C,0x10\n", "Code routine: Unknown instruction at 0xFE000A: 6C 10" },
        { "\t.data.b 0x53,0x00,0x40\n", "Code routine: Write to read-only Const mirror at 0x004000" },
        { "forever:\n\tbra forever\n", "Code routine did not return within 1000 ms" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SimProgram q;
        q.code(c.code);
        TSimRuntime r;
        q.load(r);
        r.reset();
        r.run();
        r.advanceMs(1500);
        EXPECT_EQ(r.state(), State::Stop);
        EXPECT_EQ(r.fault().rfind(c.message, 0), 0u) << r.fault();
        r.reset();
        EXPECT_EQ(r.state(), State::Wait);
        EXPECT_EQ(r.fault(), "");
    }
}

TEST_F(SimRuntimeTest, AbsentRoutinesAreSkipped)
{
    SimProgram q;
    q.code("\tincw [0x0610]\n");
    TSimRuntime r;
    q.load(r);
    r.reset();
    r.run();
    r.advanceMs(20);
    EXPECT_EQ(r.state(), State::Run);
    EXPECT_EQ(r.bus().peek16(kCodeCount), 4);
    EXPECT_EQ(r.bus().peek32(SimProgram::kMsCounter), 0u); // no Do1ms
}

TEST_F(SimRuntimeTest, InputsAndOutputsGoThroughTheProcessImage)
{
    // DO0 follows DI3, AO1 = AI2 + 1.
    p.code("\tclrb [0x1008:0]\n\tbbc [0x1000:3],off\n\tsetb [0x1008:0]\n"
           "off:\n\tmovw wa,[0x1014]\n\taddw wa,#1\n\tmovw [0x1032],wa\n");
    p.word(0x1014, 0x5555); // initial data does not override an input
    start(1);
    rt.setInput("DI3=1");
    rt.setInput("ai2=-2");
    rt.run();
    rt.advanceMs(2);
    const TProcessImage::Signal do0 = TProcessImage::parseName("DO0");
    const TProcessImage::Signal ao1 = TProcessImage::parseName("AO1");
    EXPECT_EQ(TProcessImage::read(rt.bus(), do0), 1);
    EXPECT_EQ(TProcessImage::read(rt.bus(), ao1), 0xFFFF);
    EXPECT_EQ(TProcessImage::describe(rt.bus(), { do0, ao1 }), "DO0=1 AO1=-1");

    // The tool writes the input area: the terminals follow.
    rt.bus().write8(0x1000, 0x00); // DI0..DI7
    rt.ramWritten();
    rt.advanceMs(2);
    EXPECT_EQ(TProcessImage::read(rt.bus(), do0), 0);
    // The program cannot overwrite an input: the next pass restores it.
    rt.bus().write16(0x1014, 9);
    rt.advanceMs(1);
    EXPECT_EQ(rt.bus().peek16(0x1014), 0xFFFE);

    for (const char* bad : { "DO0=1", "DI64=1", "DI1=2", "AI0=70000", "AI0", "XY1=0", "AI1=x" })
        EXPECT_THROW(rt.setInput(bad), qx::Error) << bad;
}

} // namespace
