#pragma once
// The simulated controller on a line: a new pseudo-terminal, or a serial
// device. Receives request frames, lets the controller answer, spoils the
// answer when fault injection says so, and sends it after the controller's
// reply delay, paced as a real line would send it when a speed is given.

#include "TFaultInjector.h"
#include "TFrameReceiver.h"
#include "TSimController.h"
#include "TSimOptions.h"

#include <string>

namespace qx::sim {

class TSimServer {
public:
    TSimServer(TSimController& controller, const TSimOptions& options);
    ~TSimServer();

    // Opens the line; returns the path a tool connects to. Raises
    // std::runtime_error with the reason.
    std::string open();
    // Serves until stopFd becomes readable (0) or the line fails (1).
    int run(int stopFd);

private:
    bool waitMs(int ms, int stopFd);
    bool send(const std::vector<uint8_t>& bytes, int stopFd);
    void log(const char* what, const std::vector<uint8_t>& bytes, std::string_view note = {});
    // With --trace-io: prints the outputs that changed since the last call.
    void traceOutputs();
    // Prints why the program stopped, once for each fault.
    void reportFault();

    TSimController& controller_;
    TSimOptions options_;
    TFaultInjector faults_;
    TFrameReceiver receiver_;
    int fd_ = -1;
    int slaveFd_ = -1; // kept open so that the master never sees a hang-up
    bool pseudoTerminal_ = false;
    std::vector<uint16_t> outputs_; // DO0..DO63, AO0..AO15 as last traced
    std::string fault_;             // the program's fault as last reported
};

} // namespace qx::sim
