#include "TransferRun.h"

#include "Commands.h"
#include "Console.h"

#include "Cp1250.h"
#include "Error.h"
#include "TImages.h"
#include "TProjekt.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <map>
#include <thread>

#include <unistd.h>

namespace qx::cli {

const std::set<std::string> kTransferOptions = { "port", "baud", "parity", "timeout", "pbda", "pbsa", "dir" };

namespace {

constexpr auto kTick = std::chrono::milliseconds(20);
constexpr int kTicksPerProgress = 10; // the window's timer: 200 ms

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

// The progress line on standard error.
class Progress {
public:
    Progress() : terminal_(isatty(STDERR_FILENO) == 1) {}
    ~Progress() { end(); }

    void show(const std::string& text)
    {
        if (text == last_)
            return;
        last_ = text;
        std::cout.flush();
        if (terminal_)
            std::cerr << '\r' << toUtf8(text) << "\x1b[K" << std::flush;
        else if (!text.empty())
            std::cerr << toUtf8(text) << std::endl;
    }

    // Leaves the line, so that what follows starts on a line of its own.
    void end()
    {
        if (terminal_ && !last_.empty())
            std::cerr << "\r\x1b[K" << std::flush;
        last_.clear();
    }

private:
    bool terminal_;
    std::string last_;
};

} // namespace

TPlcSettings openTransferPort(const CliArgs& args, TComPort& port)
{
    const auto name = args.value("port");
    if (!name)
        throw UsageError("--port DEVICE is needed");
    static const std::map<std::string, int> parities = { { "none", 0 }, { "odd", 1 }, { "even", 2 } };
    const std::string parityName = args.value("parity").value_or("none");
    if (!parities.count(parityName))
        throw UsageError("--parity must be none, odd or even");
    const int baud = int(args.numberIn("baud", 38400, 50, 4000000));
    TPlcSettings settings;
    settings.answerAddress = uint8_t(args.numberIn("pbda", 1, 0, 127));
    settings.SA = uint8_t(args.numberIn("pbsa", 100, 0, 127));
    settings.config.PBaddr = settings.answerAddress;
    if (args.has("timeout"))
        settings.replyTimeoutMs = int(args.numberIn("timeout", 0, 1, 600000));
    try {
        port.Open(argText(*name), baud, false, settings.replyTimeoutMs >= 0 ? settings.replyTimeoutMs : 500,
                  parities.at(parityName));
    } catch (const Error& e) {
        throw Error("COM init:" + e.message());
    }
    return settings;
}

TransferSession::TransferSession(const CliArgs& args, TProjekt& project, TImages& images)
    : port(TComPort::instance()), closer { port }, session(project, images, port)
{
    session.state.SetSettings(openTransferPort(args, port));
}

int reportTransfer(const TLinkSession& session, const std::string& text)
{
    if (session.Failed() || text != linkText::kOk) {
        printError(text);
        return kFailed;
    }
    printLine(text);
    return kOk;
}

std::string runWorker(TLinkSession& session, const std::function<void()>& each, bool showConnected)
{
    TLinkState& state = session.state;
    struct sigaction action {}, previous {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    interrupted = 0;
    sigaction(SIGINT, &action, &previous);

    Progress progress;
    session.Start();
    for (int tick = 0; !state.workerFinished; ++tick) {
        if (interrupted)
            session.RequestStop();
        if (each)
            each();
        if (!showConnected && state.connected)
            progress.end();
        else if (tick % kTicksPerProgress == 0)
            progress.show(state.ProgressText());
        std::this_thread::sleep_for(kTick);
    }
    progress.end();
    std::string text = session.Stop();
    if (each)
        each();
    sigaction(SIGINT, &previous, nullptr);
    return text;
}

std::string shownText(const std::string& text)
{
    const auto start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

} // namespace qx::cli
