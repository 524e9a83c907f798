#pragma once
// The project's connection to its controller as the user interface sees it:
// compilation into the images, the link state, the worker's lifetime (Start
// and Stop), the breakpoints with their control-block slots, the path by
// which values edited online reach the controller's RAM, and the queue of
// the controller calls that must not hold up their caller.
//
// Threads. Everything here is called on the thread that owns the project
// (the window's), except where said otherwise. That thread alone changes
// the model: it compiles (Compile, and Start when the project is not
// compiled) and hands the worker a copy of the finished images, so the
// worker only transfers; the worker touches nothing of the model but the
// RAM image's back buffer, the online flag and, under the project's
// breakpoint lock, the breakpoints' armed flags. Slow controller calls have a
// Post form that returns at once: the exchange runs on the request queue's
// thread and its end comes as a TLinkEvents call on that thread. The
// breakpoint list and the local copy of the control block are shared under
// the project's breakpoint lock; breakpoint objects are created and destroyed
// only on the owner's thread.

#include "TLinkEvents.h"
#include "TLinkRequests.h"
#include "TLinkState.h"
#include "TPlc.h"
#include "TRamWriter.h"

#include <array>
#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace qx {

class TBreakpoint;
class TCompilation;
class TImages;
class TLinkSession;
class TPin;
class TProjekt;
class ThMake;

// Values written online: the model's write planned as the controller's parts
// (range and alignment faults raised at once, to the caller) and posted to
// the session's request queue; Write returns before anything is sent. The
// status block that comes back goes into the link state, and the end of the
// write, success or "Chyba komunikace", comes as TLinkEvents::ValueWritten.
class TPlcRamWriter : public TRamWriter {
public:
    explicit TPlcRamWriter(TLinkSession& session) : session_(session) {}
    void Write(const TRamWrite& write) override;

private:
    TLinkSession& session_;
};

class TLinkSession {
public:
    static constexpr int kControlSize = 96;
    static constexpr int kSlotSize = 12;
    using TControlBlock = std::array<uint8_t, kControlSize>;

    TLinkSession(TProjekt& project, TImages& images, TComPort& port);
    // Stops a running worker; posted calls not yet started are dropped, the
    // one running is waited for.
    ~TLinkSession();
    TLinkSession(const TLinkSession&) = delete;
    TLinkSession& operator=(const TLinkSession&) = delete;

    TLinkState state;

    // Compiles the project into the images on the calling thread, which
    // must own the project, when it is not compiled or no compilation has
    // been kept: the link state counts the steps (compileStep) and takes the
    // hardware the modules require. Returns the error text, empty on
    // success. The compilation is kept for the memory report and export
    // (Compilation), until the next Compile. A running worker is not
    // disturbed: it transfers the copy of the images it took at Start.
    std::string Compile();
    // The last successful compilation; nullptr when there is none.
    const TCompilation* Compilation() const { return compilation_.get(); }

    // What Start calls when the project is not compiled, on Start's thread;
    // unset: Compile. Returns the error text, empty on success.
    std::function<std::string()> compile;
    // Calendar time in seconds for seeding the scrambling key.
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };
    // Observers called on the worker's thread: after every monitoring poll
    // (the fresh RAM image published when the last one had been taken), and
    // after every failed attempt of an exchange, before it is repeated.
    std::function<void()> polled;
    std::function<void()> attemptFailed;

    // Stops a worker that exists, clears the breakpoint list and the
    // worker-finished flag, compiles when the project is not compiled (not
    // for an upgrade), prepares the RAM image and the items' texts when
    // monitoring is requested, and starts a worker on the requests raised
    // with a copy of the images. A failed compilation still starts the
    // worker, which ends at once with the compiler's message as its result,
    // so that the caller sees every outcome the same way.
    void Start();
    // Asks the worker to end at its next point between exchanges, waits for
    // it and returns its text: the result text, or "O.K." when that is empty.
    // The breakpoint list is cleared. Without a worker: "O.K.".
    std::string Stop();
    // Asks the worker to end without waiting for it.
    void RequestStop();
    bool Running() const;
    // Whether the last worker's sequence ended with an error (valid after Stop).
    bool Failed() const { return failed_; }

    // Breakpoints on pins of the displayed sheet, while monitoring.
    // A breakpoint in the lowest free slot; raises "Breakpoint not available"
    // when all eight are used.
    TBreakpoint* AddBreakpoint(TPin& pin);
    // Sets the slot's passes and compare value from the watched signal's size
    // and address and writes the slot; "Breakpoint:Unknown item size:" + size
    // for other sizes. False (and "Chyba komunikace" as the breakpoint's
    // message) when every attempt failed.
    bool ArmBreakpoint(TBreakpoint& breakpoint, uint32_t passes, int32_t value);
    // Reads the breakpoint's slot from the controller.
    bool RefreshBreakpoint(TBreakpoint& breakpoint);
    // ArmBreakpoint and RefreshBreakpoint wait for the line (up to attempts
    // x time-out on a dead one); these return at once and report through
    // TLinkEvents::BreakpointDone. The size fault is raised at once.
    void PostArmBreakpoint(TBreakpoint& breakpoint, uint32_t passes, int32_t value);
    void PostRefreshBreakpoint(TBreakpoint& breakpoint);
    // The value the slot holds, by the watched signal's size.
    int32_t BreakpointValue(const TBreakpoint& breakpoint) const;
    // Removes the breakpoint; an armed one's slot is disarmed by a request
    // posted first (its end reported by BreakpointDone).
    void DeleteBreakpoint(TBreakpoint* breakpoint);
    // The local copy of the control block.
    TControlBlock ControlBlock() const;

    // The controller settings (project identification, identification text,
    // configuration; ownProjectId as TPlc::readSettings takes it) read on the
    // request queue; the link state takes the configuration. Reported by
    // TLinkEvents::SettingsRead.
    void PostReadSettings(const std::string* ownProjectId = nullptr);
    // The configuration written on the request queue; on success the link
    // state takes it. Reported by TLinkEvents::ConfigWritten.
    void PostWriteConfig(const TPlcConfig& config);

    // Where the request queue reports (nullptr: nowhere). Set it before
    // posting; it is called on the queue's thread.
    void SetEvents(TLinkEvents* events) { events_.store(events ? events : &noEvents_); }
    TLinkEvents& Events() const { return *events_.load(); }
    // The queue of posted controller calls; Requests().Wait() waits for them.
    TLinkRequests& Requests() { return requests_; }
    // The model's path to the controller's RAM while monitoring (the worker
    // connects it to the RAM image).
    TRamWriter& RamWriter() { return *ramWriter_; }

    TProjekt& project;
    TImages& images;
    TComPort& port;

private:
    friend class ThMake;
    friend class TPlcRamWriter;
    void clearBreakpoints();
    // Under the breakpoint lock: takes a control block read from the
    // controller and shows each breakpoint armed while its slot's passes are
    // not 0.
    void takeControlBlock(const TControlBlock& block);
    using TSlot = std::array<uint8_t, kSlotSize>;
    // The slot's bytes for arming the breakpoint (its pin read here).
    TSlot armedSlot(const TBreakpoint& breakpoint, uint32_t passes, int32_t value);
    // Writes the slot's bytes, or reads them into bytes; whether it succeeded.
    bool exchangeSlot(int32_t slot, bool write, TSlot& bytes);
    // Under the breakpoint lock: the result into the control-block copy and
    // into the breakpoint, when it is still listed with that slot.
    void takeSlot(const TBreakpoint* breakpoint, int32_t slot, bool ok, const TSlot& bytes);
    void post(std::function<void()> job);

    std::unique_ptr<ThMake> worker_;
    std::unique_ptr<TPlcRamWriter> ramWriter_;
    std::unique_ptr<TCompilation> compilation_;
    TControlBlock control_ {}; // guarded by the project's breakpoint lock
    bool failed_ = false;
    TLinkEvents noEvents_;
    std::atomic<TLinkEvents*> events_ { &noEvents_ };
    TLinkRequests requests_; // last: its thread ends before the rest goes
};

} // namespace qx
