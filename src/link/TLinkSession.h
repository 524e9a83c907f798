#pragma once
// The project's connection to its controller as the user interface sees it:
// the link state, the worker's lifetime (Start and Stop), the breakpoints
// with their control-block slots, and the path by which values edited online
// reach the controller's RAM.
//
// Start, Stop and the breakpoint operations are called from the user
// interface's thread; the worker runs on its own. The breakpoint list and the
// local copy of the control block are shared under the project's breakpoint
// lock; breakpoint objects are created and destroyed only on the user
// interface's thread (by the operations here and by Start and Stop).

#include "TControlSlot.h"
#include "TLinkState.h"
#include "TPlc.h"
#include "TRamWriter.h"

#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace qx {

class TBreakpoint;
class TImages;
class TPin;
class TProjekt;
class ThMake;

// Values written online: the model's writes planned as the controller's
// parts and sent with the settings the link state holds; the status block
// that comes back goes into the link state.
class TPlcRamWriter : public TRamWriter {
public:
    TPlcRamWriter(TComPort& port, TLinkState& state, int32_t dataSize) : port_(port), state_(state), dataSize_(dataSize) {}
    void Write(const TRamWrite& write) override;

private:
    TComPort& port_;
    TLinkState& state_;
    int32_t dataSize_;
};

class TLinkSession {
public:
    TLinkSession(TProjekt& project, TImages& images, TComPort& port);
    ~TLinkSession(); // stops a running worker
    TLinkSession(const TLinkSession&) = delete;
    TLinkSession& operator=(const TLinkSession&) = delete;

    TLinkState state;

    // Compiles the project into the images when it is not compiled; returns
    // the error text, empty on success. Runs on the worker's thread.
    std::function<std::string()> compile;
    // Calendar time in seconds for seeding the scrambling key.
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };
    // Observers called on the worker's thread: after every monitoring poll
    // (the fresh RAM image published when the last one had been taken), and
    // after every failed attempt of an exchange, before it is repeated.
    std::function<void()> polled;
    std::function<void()> attemptFailed;

    // Stops a worker that exists, clears the breakpoint list and the
    // worker-finished flag, prepares the RAM image and the items' texts when
    // monitoring is requested, and starts a worker on the requests raised.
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
    // The value the slot holds, by the watched signal's size.
    int32_t BreakpointValue(const TBreakpoint& breakpoint) const;
    // Disarms an armed breakpoint's slot, then removes the breakpoint.
    void DeleteBreakpoint(TBreakpoint* breakpoint);
    // The local copy of the control block.
    TControlBlock ControlBlock() const;

    TProjekt& project;
    TImages& images;
    TComPort& port;

private:
    friend class ThMake;
    void clearBreakpoints();
    // Under the breakpoint lock: takes a control block read from the
    // controller and shows each breakpoint armed while its slot's passes are
    // not 0.
    void takeControlBlock(const TControlBlock& block);
    bool exchangeSlot(TBreakpoint& breakpoint, bool write, const uint8_t* slotBytes);

    std::unique_ptr<ThMake> worker_;
    std::unique_ptr<TPlcRamWriter> ramWriter_;
    TControlBlock control_ {}; // guarded by the project's breakpoint lock
    bool failed_ = false;
};

} // namespace qx
