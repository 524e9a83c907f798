#pragma once
// What the transfer commands (download, compare, monitor, upgrade) share:
// the port options of `plc`, opening the port, and running the transfer
// worker to its end while its progress texts are shown on standard error (one
// updating line on a terminal, a line per change otherwise). Ctrl+C asks the
// worker to stop at its next point between exchanges.

#include "CliArgs.h"
#include "ProjectLoading.h"

#include "TComPort.h"
#include "TLinkSession.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace qx::cli {

// Value options of every transfer command: the port's, and --dir.
extern const std::set<std::string> kTransferOptions;

// Opens the port named by --port with --baud and --parity ("COM init:" + the
// port's message on failure) and returns the controller settings of --pbda,
// --pbsa and --timeout. Raises UsageError for a missing or bad option.
TPlcSettings openTransferPort(const CliArgs& args, TComPort& port);

// Starts the worker on the requests raised and waits for its end, showing
// the progress texts (while connected only when showConnected is set);
// `each` runs every few milliseconds on this thread. Returns the worker's
// text (Stop). Ctrl+C asks the worker to stop.
std::string runWorker(TLinkSession& session, const std::function<void()>& each = {}, bool showConnected = true);

// The result text as printed: without the blanks it may start with.
std::string shownText(const std::string& text);

// Closes the port before the application object goes away.
struct PortCloser {
    TComPort& port;
    ~PortCloser() { port.Close(); }
};

// The worker's session of a transfer command: the port of --port opened for
// it (and closed with it) and the settings of the options. The session
// compiles the project into the images on this thread when Start finds it
// not compiled (TLinkSession::Compile).
class TransferSession {
public:
    TransferSession(const CliArgs& args, TProjekt& project, TImages& images);

    TComPort& port;
    PortCloser closer;
    TLinkSession session;
};

// Prints the worker's final text: on standard output with exit status 0 when
// the transfer succeeded ("O.K."), else on standard error with status 1.
int reportTransfer(const TLinkSession& session, const std::string& text);

} // namespace qx::cli
