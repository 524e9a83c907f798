#include "TSimRuntime.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace qx::sim {

namespace {

} // namespace

TSimRuntime::TSimRuntime()
{
    prepareIdle();
}

const char* TSimRuntime::routineName(Routine r)
{
    switch (r) {
    case Routine::Init: return "Init";
    case Routine::Code: return "Code";
    case Routine::Nostep: return "Nostep";
    case Routine::Do1ms: return "Do1ms";
    }
    return "?";
}

TSimRuntime::Slot TSimRuntime::slot(std::size_t index) const
{
    return TControlSlot::in(control_, index);
}

void TSimRuntime::setSlot(std::size_t index, const Slot& s)
{
    s.storeIn(control_, index);
}

void TSimRuntime::setInput(const std::string& assignment)
{
    terminals_.setFromText(assignment);
    terminals_.writeInputs(bus_);
}

bool TSimRuntime::entry(Routine r, uint32_t& address) const
{
    static constexpr uint32_t kSlotOf[] = { desc::kInitEntry, desc::kCodeEntry, desc::kNostepEntry, desc::kDo1msEntry };
    address = bus_.peek32(kSlotOf[int(r)]);
    return address != desc::kErasedEntry;
}

void TSimRuntime::prepareIdle()
{
    // The firmware's state while it waits: system stack empty, interrupts
    // enabled, data banks 00.
    cpu::Registers& r = cpu_.regs();
    r.pcb = uint8_t(kIdleAddress >> 16);
    r.pc = uint16_t(kIdleAddress);
    r.setFlag(cpu::kFlagS, true);
    r.setFlag(cpu::kFlagI, true);
    r.setIlm(7);
    r.ssb = r.usb = 0;
    r.ssp = r.usp = uint16_t(cpu::kControllerStackTop);
    r.dtb = r.adb = 0;
}

void TSimRuntime::failProgram(const std::string& message)
{
    fault_ = message;
    state_ = State::Stop;
    pass_ = PassKind::None;
    stepping_ = false;
    cpu_.clearHalt();
    prepareIdle();
}

bool TSimRuntime::runToReturn(Routine r, uint32_t to, uint64_t budget)
{
    const uint64_t before = cpu_.instructionCount();
    const cpu::Cpu::RunResult result = cpu_.runUntil(to, budget);
    now_ += cpu_.instructionCount() - before;
    switch (result) {
    case cpu::Cpu::RunResult::Reached: return true;
    case cpu::Cpu::RunResult::Halted:
        failProgram(std::string(routineName(r)) + " routine: " + cpu_.haltMessage());
        return false;
    case cpu::Cpu::RunResult::Limit: break;
    }
    return false;
}

void TSimRuntime::reset()
{
    pass_ = PassKind::None;
    stepping_ = false;
    fault_.clear();
    loops_ = 0;
    haveRunStart_ = measured_ = false;

    const std::vector<uint8_t> zeros(layout::kRam.length, 0);
    bus_.load(layout::kRam.base, zeros);
    std::vector<uint8_t> data(layout::kData.length);
    for (uint32_t i = 0; i < layout::kData.length; ++i)
        data[i] = bus_.peek(layout::kInitialData + i);
    bus_.load(layout::kData.base, data);
    // The outputs of the process image start switched off, whatever the
    // downloaded image holds there (compilation leaves it erased).
    const std::vector<uint8_t> off(process::kEnd - process::kDigitalIn, 0);
    bus_.load(process::kDigitalIn, off);
    terminals_.writeInputs(bus_);

    cpu_.reset();
    prepareIdle();
    state_ = State::Wait;
    uint32_t init = 0;
    if (entry(Routine::Init, init)) {
        cpu_.enterCall(init, kIdleAddress);
        if (!runToReturn(Routine::Init, kIdleAddress, kWatchdogMs * kTicksPerMs)) {
            if (state_ != State::Stop)
                failProgram("Init routine did not return within " + std::to_string(kWatchdogMs) + " ms");
        }
    }
    nextMs_ = now_ + kTicksPerMs;
    nextLoop_ = now_ + uint64_t(loopMs_) * kTicksPerMs;
}

void TSimRuntime::restartSchedule()
{
    // Leaving Stop: the millisecond and the loop schedule start from now,
    // with nothing owed for the time stopped.
    if (state_ != State::Stop)
        return;
    nextMs_ = now_ + kTicksPerMs;
    nextLoop_ = now_ + uint64_t(loopMs_) * kTicksPerMs;
}

void TSimRuntime::run()
{
    restartSchedule();
    state_ = State::Run;
}

void TSimRuntime::wait()
{
    if (state_ == State::Run)
        state_ = State::Wait;
}

void TSimRuntime::step()
{
    restartSchedule();
    state_ = State::Wait;
    stepping_ = true;
    runPass(PassKind::Code, false);
}

void TSimRuntime::stop()
{
    state_ = State::Stop;
    haveRunStart_ = measured_ = false;
    pass_ = PassKind::None;
    stepping_ = false;
    cpu_.clearHalt();
    prepareIdle();
}

void TSimRuntime::advance(uint64_t target)
{
    for (;;) {
        if (state_ == State::Stop) {
            now_ = std::max(now_, target);
            return;
        }
        const uint64_t next = std::min(nextMs_, nextLoop_);
        if (next > target) {
            now_ = std::max(now_, target);
            return;
        }
        now_ = std::max(now_, next);
        if (now_ >= nextMs_) { // the interrupt comes first
            runDo1ms();
            nextMs_ += kTicksPerMs;
            continue;
        }
        runPass(state_ == State::Run ? PassKind::Code : PassKind::Nostep, true);
    }
}

void TSimRuntime::runPass(PassKind kind, bool scheduled)
{
    const Routine routine = kind == PassKind::Code ? Routine::Code : Routine::Nostep;
    terminals_.writeInputs(bus_);
    pass_ = kind;
    passStart_ = now_;
    if (scheduled) {
        if (haveRunStart_) {
            periodUs_ = uint32_t(std::min<uint64_t>((now_ - lastRunStart_) / kTicksPerUs, 0xFFFFFFFF));
            measured_ = true;
        }
        lastRunStart_ = now_;
        haveRunStart_ = true;
        // The next pass is due a Loop after this one was; after an overrun
        // it comes a Loop after this one started.
        const uint64_t loop = std::max<uint64_t>(uint64_t(loopMs_) * kTicksPerMs, 1);
        nextLoop_ += loop;
        if (nextLoop_ <= now_)
            nextLoop_ = now_ + loop;
    }
    uint32_t address = 0;
    if (!entry(routine, address)) {
        finishPass();
        return;
    }
    prepareIdle();
    cpu_.enterCall(address, kIdleAddress);
    const uint64_t watchdog = kWatchdogMs * kTicksPerMs;
    for (;;) {
        // The millisecond interrupt waits while interrupts are disabled and
        // between a prefix and its instruction.
        const bool due = now_ >= nextMs_;
        if (due && cpu_.regs().flag(cpu::kFlagI) && !cpu_.prefixPending()) {
            runDo1ms();
            nextMs_ += kTicksPerMs;
            if (state_ == State::Stop)
                return;
            continue;
        }
        if (runToReturn(routine, kIdleAddress, due ? 1 : nextMs_ - now_)) {
            finishPass();
            return;
        }
        if (state_ == State::Stop)
            return;
        if (now_ - passStart_ >= watchdog) {
            failProgram(std::string(routineName(routine)) + " routine did not return within "
                        + std::to_string(kWatchdogMs) + " ms");
            return;
        }
    }
}

void TSimRuntime::finishPass()
{
    const PassKind kind = pass_;
    pass_ = PassKind::None;
    prepareIdle();
    if (kind == PassKind::Code) {
        ++loops_;
        checkBreakpoints();
    }
    if (stepping_) {
        stepping_ = false;
        state_ = State::Wait;
    }
}

void TSimRuntime::runDo1ms()
{
    uint32_t address = 0;
    if (!entry(Routine::Do1ms, address))
        return;
    if (pass_ == PassKind::None)
        prepareIdle();
    const uint32_t back = cpu_.regs().pc24();
    cpu_.enterInterrupt(address, back);
    if (!runToReturn(Routine::Do1ms, back, kWatchdogMs * kTicksPerMs) && state_ != State::Stop)
        failProgram("Do1ms routine did not return within " + std::to_string(kWatchdogMs) + " ms");
}

bool TSimRuntime::slotHolds(const Slot& s) const
{
    if (s.mask == 0)
        return bus_.peek32(s.wordAddress) == s.value;
    return (bus_.peek16(s.wordAddress) & s.mask) == (s.value & s.mask);
}

void TSimRuntime::checkBreakpoints()
{
    bool hit = false;
    for (std::size_t i = 0; i < control::kSlots; ++i) {
        Slot s = slot(i);
        if (s.passes == 0 || !slotHolds(s))
            continue;
        --s.passes;
        setSlot(i, s);
        hit = hit || s.passes == 0;
    }
    if (hit)
        state_ = State::Wait;
}

} // namespace qx::sim
