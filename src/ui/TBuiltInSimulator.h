#pragma once
// The controller built into the program: the simulated controller served
// over an in-memory byte stream, so that downloads, comparisons and
// monitoring work on a machine without hardware. The stream's writes are
// answered at once on the writing thread, under the port's lock, so the
// controller is only ever touched by one exchange at a time.

#include "TFrameReceiver.h"
#include "TSimController.h"

#include <memory>

namespace qx {

class TByteStream;

class TBuiltInSimulator {
public:
    // The port choice that selects it.
    static constexpr const char* kPortName = "Simulátor";

    // The start switch of the demo machine (DI0) is on, as ./run has it.
    TBuiltInSimulator();

    // A stream whose every write goes to this controller; it must not
    // outlive the simulator.
    std::unique_ptr<TByteStream> MakeStream();

    sim::TSimController& controller() { return controller_; }

private:
    sim::TSimController controller_;
    sim::TFrameReceiver receiver_;
};

} // namespace qx
