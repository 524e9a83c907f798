#pragma once
// The command line of quorix-sim.

#include "TFaultInjector.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace qx::sim {

struct TSimOptions {
    std::string device;   // serve this serial device instead of a new pseudo-terminal
    std::string link;     // make a symbolic link to the line here
    std::string idText;   // identification text
    std::string flashDump; // at exit, write code flash (64 KiB) then data flash (32 KiB) here
    int pbaddr = 1;
    int baud = 0;         // pseudo-terminal: pace replies at this speed (0: no pacing)
    bool parity = true;   // 11-bit characters when pacing (FDL's even parity), --parity none: 10
    std::string parityName = "even";
    TFaultOptions faults;
    std::vector<std::string> inputs; // "DI3=1", "AI0=200": input terminals set at start
    bool fast = false;               // simulated time as fast as the program runs
    bool traceIo = false;            // report every change of the process image's outputs
    bool verbose = false;
    bool help = false;

    // Raises std::invalid_argument with a message for a bad command line.
    static TSimOptions parse(const std::vector<std::string>& args);
    static const char* usage();
};

} // namespace qx::sim
