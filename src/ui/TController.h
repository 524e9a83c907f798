#pragma once
// The window's one way to the controller: the port (the built-in simulator
// or a serial device), the transfer worker's session with its link state,
// the memory images, and the controller calls the dialogs make. Calls that
// may wait on the line (controller settings, configuration writes, value
// writes) are posted to the session's request queue and report on the
// window's thread, so a line that never answers leaves the window responsive.

#include "TBuiltInSimulator.h"
#include "TImages.h"
#include "TLinkEvents.h"
#include "TLinkSession.h"
#include "TPlc.h"
#include "TPollPlan.h"
#include "TTrendRecorder.h"

#include <QObject>
#include <QRect>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class TBreakpoint;
class TComPort;
class TProjekt;
class TSchema;

class TController : public QObject, private TLinkEvents {
    Q_OBJECT
public:
    // Speeds and parities offered, by index.
    static constexpr int kSpeeds[] = { 2400, 4800, 9600, 19200, 38400 };
    static constexpr const char* kParities[] = { "None", "Odd", "Even" };

    struct TPortChoice {
        std::string device { TBuiltInSimulator::kPortName }; // UTF-8 device name
        int speed = 4;   // index into kSpeeds
        int parity = 0;  // index into kParities
        int timeoutMs = 500;
        int pbda = 1;
        int pbsa = 100;
        bool fullPoll = false; // monitoring reads the whole used RAM at every poll
        bool simulator() const { return device == TBuiltInSimulator::kPortName; }
    };

    explicit TController(TProjekt& project, QObject* parent = nullptr);
    ~TController() override;

    // Stops the worker and reopens the port with the choice; the error text
    // ("COM init:" + the port's message), empty on success. The controller
    // settings take PBDA and PBSA.
    std::string OpenPort(const TPortChoice& choice);
    // Replaces the port's byte stream (tests: a line that never answers).
    void UseStream(std::unique_ptr<TByteStream> stream, const TPortChoice& choice);
    const TPortChoice& Port() const { return choice_; }
    TBuiltInSimulator& Simulator() { return simulator_; }

    TLinkState& State() { return session_->state; }
    TLinkSession& Session() { return *session_; }
    TImages& Images() { return images_; }
    TProjekt& Project() { return project_; }

    // The worker on the requests raised in the link state.
    void Start();
    // Ends the worker; its text, "O.K." when there was none.
    std::string Stop();
    bool Running() const { return session_->Running(); }

    // What monitoring polls while the sheet is shown: the objects of the
    // sheet within area (sheet pixels, with a margin for labels and link
    // texts; empty: the whole sheet) and the watched signals. Needs the
    // compiled addresses; built on the thread that owns the project.
    static TPollPlan PollPlan(const TSchema* sheet, const QRect& area,
                              const std::vector<TTrendRecorder::Signal>& watched);
    // Hands the plan to the worker's next poll.
    void SetPollPlan(TPollPlan plan);
    // Whether the value at the bit address is current: read by the last
    // poll over a working line. Values outside the data section (none read
    // from the controller's RAM) are.
    bool ValueFresh(int32_t bitAddress, int32_t sizeBits) const;

    // Compiles when needed and returns the memory report, or the error text
    // as the only line (error set).
    std::vector<std::string> Info(bool& error);
    // Loads an upgrade file into the images; the error text, empty on success.
    std::string LoadUpgrade(const std::string& path);

    // Asynchronous controller calls; done runs on the window's thread. Only
    // one runs at a time: false when one is still running.
    bool ReadSettings(std::function<void(bool ok, const TControllerSettings&)> done);
    bool WriteConfig(const TPlcConfig& config, std::function<void(bool ok)> done);
    bool WriteValue(const TRamWrite& write, std::function<void(const std::string& error)> done);
    bool Busy() const { return busy_; }

    // Breakpoints on pins while monitoring (the pin's breakpoint made by the
    // engine). Arming is posted to the request queue, apart from the calls
    // above, and reported through BreakpointReported; the size fault is
    // raised at once. Deleting removes the breakpoint at once and posts the
    // disarming of an armed slot.
    void ArmBreakpoint(TBreakpoint& breakpoint, uint32_t passes, int32_t value);
    void DeleteBreakpoint(TBreakpoint* breakpoint);
    // The value the slot holds and its remaining passes (the local copy of
    // the control block, read again by every monitoring poll).
    int32_t BreakpointValue(const TBreakpoint& breakpoint) const;
    uint32_t BreakpointPasses(const TBreakpoint& breakpoint) const;
    TControlBlock ControlBlock() const { return session_->ControlBlock(); }

    // Called on the worker's thread after every monitoring poll (the trend
    // recorder); set before the worker starts. Every session made gets it.
    std::function<void()> polled;

signals:
    // On the window's thread: a breakpoint slot written or read; error empty
    // or "Chyba komunikace".
    void BreakpointReported(int slot, const QString& error);

private:
    // The link's reports of posted calls, on its queue's thread: re-posted
    // to the window's thread, where the call's done runs.
    void ValueWritten(const TRamWrite& write, const std::string& error) override;
    void SettingsRead(const TControllerSettings& settings, const std::string& error) override;
    void ConfigWritten(const std::string& text, bool ok) override;
    void BreakpointDone(int32_t slot, const std::string& error) override;
    void makeSession();

    TProjekt& project_;
    TImages images_;
    TBuiltInSimulator simulator_;
    std::unique_ptr<TComPort> port_;
    std::unique_ptr<TLinkSession> session_;
    TPortChoice choice_;
    bool busy_ = false;
    // The done of the call under way (one at a time).
    std::function<void(const std::string&)> writeDone_;
    TRamWrite ownWrite_; // the write WriteValue waits for
    std::function<void(bool, const TControllerSettings&)> settingsDone_;
    std::function<void(bool)> configDone_;
};

} // namespace qx
