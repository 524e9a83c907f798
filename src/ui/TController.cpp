/*
 * Owns the port and the link session that talks over it, and rebuilds both when the port choice or
 * the byte stream changes. OpenPort and UseStream stop the old session and drop it before its
 * port. They then make a new port and a new session through makeSession, which carries the old
 * controller settings over and writes PBDA and PBSA into them. The asynchronous calls share one
 * busy flag. The session reports on its own thread, and the reports are queued back to this
 * object's thread, where they clear the flag and run the call's done.
 */
#include "TController.h"

#include "Cp1250.h"
#include "Error.h"
#include "TBreakpoint.h"
#include "TCompilation.h"
#include "TComPort.h"
#include "TControlSlot.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TOdkaz.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "UpgradeFile.h"

#include <QMetaObject>

#include <algorithm>

namespace qx {

TController::TController(TProjekt& project, QObject* parent)
    : QObject(parent), project_(project)
{
    // Opening at once gives every later call a port and a session; the other methods use them
    // without a null check.
    OpenPort(choice_);
}

TController::~TController()
{
    // The session is built on a reference to *port_, so it goes before the port is closed.
    session_.reset();
    if (port_)
        port_->Close();
}

void TController::makeSession()
{
    TPlcSettings settings;
    if (session_) {
        // Settings from the previous session carry over, and only the addresses below are
        // replaced.
        settings = session_->state.Settings();
        session_.reset();
    }
    session_ = std::make_unique<TLinkSession>(project_, images_, *port_);
    session_->SetEvents(this);
    // The session's own poll callback runs first, then the controller's polled. Because polled is
    // read at each call, a value set later is used by this session too.
    session_->polled = [this, before = std::move(session_->polled)] {
        if (before)
            before();
        if (polled)
            polled();
    };
    // PBDA serves both as the answering address and as the configuration's bus address.
    settings.answerAddress = uint8_t(choice_.pbda);
    settings.config.PBaddr = uint8_t(choice_.pbda);
    settings.SA = uint8_t(choice_.pbsa);
    session_->state.SetSettings(settings);
    session_->state.fullPoll = choice_.fullPoll;
}

TPollPlan TController::PollPlan(const TSchema* sheet, const QRect& area,
                                const std::vector<TTrendRecorder::Signal>& watched)
{
    // Labels stand above and below their elements and a link's value may be
    // wider than its box: objects this near the area count as shown.
    constexpr int kMarginX = 200;
    constexpr int kMarginY = 40;
    const QRect near = area.adjusted(-kMarginX, -kMarginY, kMarginX, kMarginY);
    auto shown = [&](const TPrvek& object) {
        // The box is one pixel wider and taller, so an object touching the margin's edge counts.
        // With area (0,0,100,100), near spans x from -200 to 299 and y from -40 to 139. An empty
        // area takes every object whose shown flag is set.
        return object.shown && (area.isEmpty() || near.intersects(QRect(object.x, object.y, object.width + 1, object.height + 1)));
    };
    TPollPlan plan;
    if (sheet)
        plan.AddSheet(*sheet, shown);
    for (const TTrendRecorder::Signal& s : watched) {
        // A signal's item is used before its link, and a signal with neither adds nothing.
        if (s.item)
            plan.AddSignal(s.item->Address(), s.item->Size());
        else if (s.link)
            plan.AddSignal(s.link->SignalAddress(), s.link->SignalSize());
    }
    return plan;
}

void TController::SetPollPlan(TPollPlan plan) { session_->state.SetPollPlan(std::move(plan)); }

bool TController::ValueFresh(int32_t bitAddress, int32_t sizeBits) const
{
    const TRamRange range = TPollPlan::SignalRange(bitAddress, sizeBits);
    if (range.count == 0)
        return true;
    const TLinkState& state = session_->state;
    return !state.linkLost && state.IsFresh(range);
}

std::string TController::OpenPort(const TPortChoice& choice)
{
    if (session_) {
        // A call under way ends (and reports) before its session goes.
        if (busy_)
            session_->Requests().Wait();
        session_->Stop();
    }
    choice_ = choice;
    if (port_)
        port_->Close();
    // The session goes before the port it refers to is replaced.
    session_.reset();
    // For the simulator the port is built on the simulator's in-memory stream; otherwise it is
    // built with no stream given.
    port_ = choice.simulator() ? std::make_unique<TComPort>(simulator_.MakeStream()) : std::make_unique<TComPort>();
    makeSession();
    // On failure the new session stays in place with an unopened port, and the message is
    // returned.
    try {
        port_->Open(choice.simulator() ? std::string("Simulator") : fromUtf8(choice.device),
                    kSpeeds[std::clamp(choice.speed, 0, 4)], false, choice.timeoutMs,
                    std::clamp(choice.parity, 0, 2));
    } catch (const Error& e) {
        return "COM init:" + e.message();
    }
    return {};
}

void TController::UseStream(std::unique_ptr<TByteStream> stream, const TPortChoice& choice)
{
    if (busy_)
        session_->Requests().Wait();
    session_->Stop();
    choice_ = choice;
    session_.reset();
    port_ = std::make_unique<TComPort>(std::move(stream));
    makeSession();
    // A replaced stream always opens at the highest speed with no parity; it takes only the
    // timeout from the choice.
    port_->Open("test", kSpeeds[4], false, choice.timeoutMs, 0);
}

void TController::Start() { session_->Start(); }

std::string TController::Stop() { return session_->Stop(); }

std::vector<std::string> TController::Info(bool& error)
{
    const std::string result = session_->Compile();
    error = !result.empty();
    if (error)
        return { result };
    return session_->Compilation()->UsageReport();
}

std::string TController::LoadUpgrade(const std::string& path)
{
    try {
        loadUpgradeFile(images_, textPath(path));
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

bool TController::ReadSettings(std::function<void(bool, const TControllerSettings&)> done)
{
    // Only one call runs at a time. A call made while busy_ is set is refused with false, and its
    // done is never called.
    if (busy_)
        return false;
    busy_ = true;
    settingsDone_ = std::move(done);
    session_->PostReadSettings(); // the answer comes as SettingsRead
    return true;
}

bool TController::WriteConfig(const TPlcConfig& config, std::function<void(bool)> done)
{
    if (busy_)
        return false;
    busy_ = true;
    configDone_ = std::move(done);
    session_->PostWriteConfig(config); // the answer comes as ConfigWritten
    return true;
}

bool TController::WriteValue(const TRamWrite& write, std::function<void(const std::string&)> done)
{
    if (busy_)
        return false;
    busy_ = true;
    writeDone_ = std::move(done);
    // Remembered so that ValueWritten can tell this write's answer from the model's own writes.
    ownWrite_ = write;
    try {
        session_->RamWriter().Write(write); // posted: returns before anything is sent
    } catch (const Error& e) {
        // Range and alignment faults come at once.
        busy_ = false;
        // done is moved out before it runs, so it may start another call. The call still returns
        // true, having already reported.
        auto report = std::move(writeDone_);
        report(e.message());
    }
    return true;
}

void TController::ValueWritten(const TRamWrite& write, const std::string& error)
{
    QMetaObject::invokeMethod(
        this,
        [this, write, error] {
            // The model's own online writes (clicks, the alias list) report
            // here too: only the answer to WriteValue ends its call.
            const bool ours = writeDone_ && write.kind == ownWrite_.kind && write.bitAddress == ownWrite_.bitAddress
                              && write.value == ownWrite_.value;
            if (!ours)
                return;
            busy_ = false;
            auto report = std::move(writeDone_);
            report(error);
        },
        Qt::QueuedConnection);
}

void TController::SettingsRead(const TControllerSettings& settings, const std::string& error)
{
    QMetaObject::invokeMethod(
        this,
        [this, settings, error] {
            // busy_ clears whatever the outcome; ok means the error text is empty.
            busy_ = false;
            if (auto report = std::move(settingsDone_))
                report(error.empty(), settings);
        },
        Qt::QueuedConnection);
}

void TController::ConfigWritten(const std::string&, bool ok)
{
    QMetaObject::invokeMethod(
        this,
        [this, ok] {
            busy_ = false;
            if (auto report = std::move(configDone_))
                report(ok);
        },
        Qt::QueuedConnection);
}

void TController::ArmBreakpoint(TBreakpoint& breakpoint, uint32_t passes, int32_t value)
{
    session_->PostArmBreakpoint(breakpoint, passes, value);
}

void TController::DeleteBreakpoint(TBreakpoint* breakpoint) { session_->DeleteBreakpoint(breakpoint); }

int32_t TController::BreakpointValue(const TBreakpoint& breakpoint) const { return session_->BreakpointValue(breakpoint); }

uint32_t TController::BreakpointPasses(const TBreakpoint& breakpoint) const
{
    // A slot outside 0 to kSlots-1 reads as no passes left.
    if (breakpoint.slot < 0 || breakpoint.slot >= control::kSlots)
        return 0;
    return TControlSlot::in(session_->ControlBlock(), std::size_t(breakpoint.slot)).passes;
}

void TController::BreakpointDone(int32_t slot, const std::string& error)
{
    // Queued, so BreakpointReported is emitted on this object's thread.
    QMetaObject::invokeMethod(
        this,
        [this, slot, error] { emit BreakpointReported(int(slot), toUnicode(error)); },
        Qt::QueuedConnection);
}

} // namespace qx
