#pragma once
// What the link reports of the controller calls posted to its request queue
// (TLinkSession's Post operations and online value writes). Every operation
// is called on the request queue's thread, never on the caller's: a window
// re-posts them to its own thread before it touches the model or a widget.
// Every operation has an empty default.

#include "TPlc.h"
#include "TRamWriter.h"

#include <cstdint>
#include <string>

namespace qx {

class TLinkEvents {
public:
    virtual ~TLinkEvents() = default;

    // An online value write has ended: error is empty, or the message of the
    // failure ("Chyba komunikace" when every attempt failed). The status
    // block it read is in the link state.
    virtual void ValueWritten(const TRamWrite& /*write*/, const std::string& /*error*/) {}
    // A breakpoint's slot has been written (armed, disarmed) or read: the
    // slot, and error empty or "Chyba komunikace". A breakpoint that still
    // holds the slot already shows the result (armed flag, message).
    virtual void BreakpointDone(int32_t /*slot*/, const std::string& /*error*/) {}
    // The controller settings have been read (error empty), or not:
    // "Konfiguraci PLC se nepodařilo načíst!".
    virtual void SettingsRead(const TControllerSettings& /*settings*/, const std::string& /*error*/) {}
    // The configuration write has ended: "Konfigurace zapsána do PLC." or
    // "Uložení konfigurace PLC nebylo potvrzeno!" (ok false).
    virtual void ConfigWritten(const std::string& /*text*/, bool /*ok*/) {}
};

} // namespace qx
