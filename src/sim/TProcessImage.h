#pragma once
// The simulated controller's terminals and their process image: the top 256
// bytes of the data section hold the digital and analog inputs and outputs.
//
//   0x1000  8 bytes   DI0..DI63  digital inputs, DIn = bit n%8 of byte n/8
//   0x1008  8 bytes   DO0..DO63  digital outputs
//   0x1010 16 words   AI0..AI15  analog inputs, 16 bits each
//   0x1030 16 words   AO0..AO15  analog outputs
//   0x1050..0x10FF    reserved for the system
//
// The inputs are the terminals' state, kept here: the runtime writes them
// into RAM before every pass of the program and after a reset, so a program
// (or the downloaded initial data) cannot change them. The outputs are
// whatever the program left in RAM.

#include "ControllerMemory.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::cpu {
class Bus;
}

namespace qx::sim {

class TProcessImage {
public:
    enum class Kind { DI, DO, AI, AO };
    struct Signal {
        Kind kind;
        int index;
    };

    // "DI3", "ai12" ... ; raises qx::Error for anything else.
    static Signal parseName(const std::string& name);
    // "DI3=1", "AI0=-200", "AI1=0x7FFF": sets an input terminal; raises
    // qx::Error naming the fault (unknown signal, an output, a bad value).
    void setFromText(const std::string& assignment);

    bool digitalInput(int index) const;
    void setDigitalInput(int index, bool on);
    uint16_t analogInput(int index) const;
    void setAnalogInput(int index, uint16_t value);

    // Writes the input terminals into RAM.
    void writeInputs(cpu::Bus& bus) const;
    // Takes the input terminals from RAM (after the tool wrote into RAM).
    void readInputs(const cpu::Bus& bus);

    // The value of any signal as the bus holds it (0/1 for digital ones).
    static uint16_t read(const cpu::Bus& bus, Signal signal);
    // "DO0=1 DO1=0 AO0=250" for the outputs that are listed (all when empty).
    static std::string describe(const cpu::Bus& bus, const std::vector<Signal>& wanted);
    // Byte address of a signal's byte or word.
    static uint32_t address(Signal signal);
    static std::string name(Signal signal);

private:
    std::array<uint8_t, process::kDigitalCount / 8> digital_ {};
    std::array<uint16_t, process::kAnalogCount> analog_ {};
};

} // namespace qx::sim
