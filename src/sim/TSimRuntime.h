#pragma once
// The controller's own behaviour around the downloaded program: the
// firmware's part. It owns the controller's memory (a bus over the memory
// map, flash included) and the CPU core, and runs the program's routines on
// simulated time:
//
// - reset: RAM cleared, the data section loaded from the initial data in
//   flash (0xFF7400), the process image's outputs cleared and the input
//   terminals written into it,
//   then the Init routine runs to its RETP; state Wait, loop counter 0.
// - Run: a Code pass every Loop milliseconds; Wait: a Nostep pass instead;
//   in both the Do1ms routine runs every millisecond as an interrupt (it
//   ends with RETI). Stop: nothing runs.
// - Step: one Code pass at once, then Wait.
// - After every Code pass the 8 breakpoint slots of the control block are
//   checked; a slot that runs out of passes puts the program into Wait.
//
// Time is counted in instructions: a real controller runs about 8 million
// instructions a second, so one instruction is 125 ns of simulated time and
// one millisecond is 8000 instructions. Do1ms interrupts a pass at the
// millisecond boundaries it crosses. A pass that has started runs to its end
// within the call that started it, so between calls no pass is in progress.
// The owner decides how simulated time relates to real time (advance by the
// real time that passed, or as fast as it can).
//
// A routine entry is taken from the descriptor block; an erased entry
// (0xFFFFFFFF) means the routine is absent and is skipped. An unknown
// instruction, a bus fault or a routine that does not return within a
// second of simulated time stops the program (state Stop) with a message.

#include "Bus.h"
#include "ControllerMemory.h"
#include "ControllerServices.h"
#include "Cpu.h"
#include "TControlSlot.h"
#include "TProcessImage.h"

#include <array>
#include <cstdint>
#include <string>

namespace qx::sim {

class TSimRuntime {
public:
    using State = ControllerState;
    enum class Routine { Init, Code, Nostep, Do1ms };

    // Where the firmware waits between routines; routines return there. It
    // is never executed.
    static constexpr uint32_t kIdleAddress = layout::kFirmwareBase;
    static constexpr uint64_t kTicksPerUs = 8; // instructions per microsecond
    static constexpr uint64_t kTicksPerMs = 1000 * kTicksPerUs;
    static constexpr uint64_t kWatchdogMs = 1000;
    // One breakpoint slot of the control block.
    using Slot = TControlSlot;

    TSimRuntime();
    TSimRuntime(const TSimRuntime&) = delete;
    TSimRuntime& operator=(const TSimRuntime&) = delete;

    cpu::Bus& bus() { return bus_; }
    const cpu::Bus& bus() const { return bus_; }
    cpu::Cpu& cpu() { return cpu_; }
    TProcessImage& terminals() { return terminals_; }
    TControlBlock& controlBlock() { return control_; }
    Slot slot(std::size_t index) const;
    void setSlot(std::size_t index, const Slot& slot);

    // Loop period in ms (0: passes back to back), from the next pass on.
    void setLoopMs(int ms) { loopMs_ = ms < 0 ? 0 : ms; }
    int loopMs() const { return loopMs_; }

    // Commands; each works in every state. Run and step after a stop go on
    // from the memory as it is (the tool resets a stopped controller first).
    void reset();
    void run();
    void wait();
    void step();
    // Nothing runs any more (flash erased).
    void stop();

    // Runs everything that falls due in the next `us` microseconds.
    void advanceUs(uint64_t us) { advanceTicks(us * kTicksPerUs); }
    void advanceMs(uint64_t ms) { advanceTicks(ms * kTicksPerMs); }
    void advanceTicks(uint64_t ticks) { advance(now_ + ticks); }
    uint64_t nowUs() const { return now_ / kTicksPerUs; }

    // After the tool wrote RAM: the input terminals follow what it wrote
    // into the input area of the process image.
    void ramWritten() { terminals_.readInputs(bus_); }
    // Sets an input terminal and puts it into RAM at once.
    void setInput(const std::string& assignment);

    State state() const { return state_; }
    uint32_t loopCounter() const { return loops_; }
    // Time between the starts of the last two passes on the loop schedule
    // (Code or Nostep), in microseconds; until two have been seen since the
    // last reset or stop, the Loop the schedule aims at.
    uint32_t periodUs() const { return measured_ ? periodUs_ : uint32_t(loopMs_) * 1000; }
    // Why the program stopped by itself; empty while it did not.
    const std::string& fault() const { return fault_; }
    uint64_t instructions() const { return cpu_.instructionCount(); }

private:
    enum class PassKind { None, Code, Nostep };

    bool entry(Routine r, uint32_t& address) const;
    void prepareIdle();
    void restartSchedule();
    // Runs everything due up to the simulated time target. A pass that
    // starts runs to its end, even beyond the target.
    void advance(uint64_t target);
    // One pass of Code or Nostep, with the millisecond interrupts that fall
    // due while it runs; a scheduled pass moves the schedule on.
    void runPass(PassKind kind, bool scheduled);
    void finishPass();
    void runDo1ms();
    // Runs the CPU for at most `budget` instructions until it reaches `to`;
    // true when it did. A halt stops the program.
    bool runToReturn(Routine r, uint32_t to, uint64_t budget);
    void failProgram(const std::string& message);
    bool slotHolds(const Slot& s) const;
    void checkBreakpoints();
    static const char* routineName(Routine r);

    cpu::Bus bus_;
    cpu::Cpu cpu_ { bus_ };
    TProcessImage terminals_;
    TControlBlock control_ {};
    State state_ = State::Stop;
    bool stepping_ = false;
    int loopMs_ = 5;

    uint64_t now_ = 0;      // simulated time, ticks
    uint64_t nextMs_ = 0;   // next Do1ms
    uint64_t nextLoop_ = 0; // next pass
    PassKind pass_ = PassKind::None;
    uint64_t passStart_ = 0;
    uint64_t lastRunStart_ = 0;
    bool haveRunStart_ = false;
    bool measured_ = false;
    uint32_t loops_ = 0;
    uint32_t periodUs_ = 0;
    std::string fault_;
};

} // namespace qx::sim
