#pragma once
// The transfer worker: one background thread that compares the compiled
// project with what the controller holds, downloads it, upgrades the
// controller's firmware, and monitors a running controller, as the requests
// of the link state ask. It uses the serial port directly (no event loop),
// one exchange at a time under the port's lock.
//
// It never compiles and never changes the model: TLinkSession::Start
// compiles on the thread that owns the project and hands the worker a copy
// of the finished images (or the compiler's message, with which the worker
// ends at once). Of the project it touches the RAM image's back buffer (then
// Publish), the online flag and the RAM image's writer while monitoring, and
// the breakpoints' armed flags under the breakpoint lock.
//
// Stopping never cuts an exchange short: Terminate raises a flag that the
// worker looks at between exchanges; a download or upgrade then ends where it
// is, monitoring clears the control block and ends.
//
// While monitoring a failed exchange does not end the worker: it marks the
// RAM image stale (TLinkState::linkLost, IsFresh), keeps trying at most once
// per reply time-out, and carries out the pending requests once replies
// return. Each poll reads the link state's poll plan when one is set.

#include "TPbRequest.h"
#include "TPlc.h"
#include "TPollPlan.h"
#include "TScrambler.h"

#include "TImages.h"
#include "TJoinThread.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace qx {

class TEPROM;
class TLinkSession;
class TLinkState;
class TProjekt;

class ThMake : public TJoinThread {
public:
    static constexpr int kPartSize = 236;        // bytes of one download part
    static constexpr int kRamReadSize = TPollPlan::kMaxRead;     // bytes of one RAM read while polling
    static constexpr uint32_t kSlowCommandMs = 2000; // extra reply time of the erase commands
    static constexpr int kUpgradeRestartMs = 2000;

    // Takes a copy of the session's images. With a compile error the worker
    // ends at once with it as its result.
    explicit ThMake(TLinkSession& session, std::string compileError = {});
    ~ThMake() override; // asks to terminate and waits

    void Terminate() { terminated_.store(true, std::memory_order_release); }
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }

    // Valid once the thread has been joined: the result text (empty when all went
    // well, " Terminated." appended when told to terminate) and whether an
    // error ended the sequence.
    const std::string& ResultText() const { return result_; }
    bool Failed() const { return failed_; }

protected:
    void body() override;

private:
    struct TerminatedSignal {};

    void sequence();
    // One exchange: up to the attempt count, a port reset (and for flash,
    // command 255 and the data scrambled afresh) after each failure; raises
    // "Chyba komunikace" when every attempt failed. out takes readCount bytes.
    void transfer(TPbRequest& rq, uint8_t* out);
    void command(uint8_t c);
    bool compare();
    void download();
    void upgrade();
    void monitor();
    // One poll: the reads of the plan (or the whole used RAM), the top of the
    // data section, the control and the status block.
    void poll();
    std::vector<TRamRange> pollReads();
    // The pending commands, then a poll; false when the line failed (the
    // link state then says so and every value is stale).
    bool monitorPass();
    void clearControlBlock();
    void checkHardware();
    void writeConfiguration();
    // Sends [from, to) of an image with the area in parts of at most 236
    // bytes; the part at address a goes to flash address flashBase + (a - from).
    void sendRun(uint8_t area, const TEPROM& image, int32_t from, int32_t to, int32_t flashBase, bool countParts);
    void checkTerminated() const;
    void waitMs(int ms) const;
    TPbRequest request() const;
    uint32_t replyTimeout() const;

    TLinkSession& session_;
    TProjekt& project_;
    TImages images_; // the worker's own copy, taken at its start
    std::string compileError_;
    TLinkState& state_;
    TComPort& port_;
    TPlcSettings settings_; // the link state's settings, copied at start
    int32_t projectLoop_;
    int32_t projectPBaddr_;
    uint8_t DA_;
    uint8_t SA_;
    TScrambler key_;
    uint32_t extraTimeout_ = 0;
    bool sendWithoutReply_ = false;
    TPollPlan plan_;
    uint64_t planGeneration_ = 0;
    std::vector<uint8_t> last_; // the last value read of every RAM byte
    std::string result_;
    bool failed_ = false;
    std::atomic<bool> terminated_ { false };
};

} // namespace qx
