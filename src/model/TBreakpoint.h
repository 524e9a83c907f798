#pragma once
// A breakpoint set on a pin while monitoring. The project owns the list (at
// most eight, one control-block slot each); the monitoring worker arms,
// refreshes and reads the slots.

#include <atomic>
#include <cstdint>
#include <string>

namespace qx {

class TPin;

class TBreakpoint {
public:
    TBreakpoint(TPin* pin, int32_t slot) : pin(pin), slot(slot) {}
    virtual ~TBreakpoint() = default;

    // The slot's passes are not 0: the breakpoint is armed.
    bool SlotFlag() const { return armed.load(std::memory_order_acquire); }

    TPin* pin;
    int32_t slot;
    uint32_t passes = 1;
    int32_t value = 0;
    std::atomic<bool> armed { false };
    std::string message;
};

} // namespace qx
