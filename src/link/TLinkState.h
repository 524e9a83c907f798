#pragma once
// The project's link state: what the user interface and the transfer worker
// share while compiling, comparing, downloading, upgrading and monitoring.
//
// Every flag and counter is atomic and has one writer at a time: the user
// interface raises requests before and while the worker runs, the worker
// clears them and reports its progress. The status block, the controller
// settings, the identification text and the hardware list are copied in and
// out under a lock. The texts the user sees (progress, status, final result)
// are functions of this state, so the window's timer and quorix-cli show the
// same words.

#include "TPlc.h"
#include "TPollPlan.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

namespace linkText {
inline constexpr std::string_view kOk = "O.K.";
inline constexpr std::string_view kTerminated = " Terminated.";
inline constexpr std::string_view kEqual = "CRC projektů jsou shodná."_w;
inline constexpr std::string_view kDifferent = "Byl zjištěn rozdíl."_w;
inline constexpr std::string_view kStepsLeft = "Zbývá kroků:"_w;
inline constexpr std::string_view kDone = "Hotovo.";
inline constexpr std::string_view kCompileStep = "Kompilace krok ";
inline constexpr std::string_view kComparing = "Rychlé porovnání..."_w;
inline constexpr std::string_view kBlocksLeft = "Zbývá k odeslání:"_w;
inline constexpr std::string_view kAllSent = "Odesláno vše."_w;
inline constexpr std::string_view kWrongHardware = "Projekt je určen pro hardware "_w;
inline constexpr std::string_view kBreakpointNotAvailable = "Breakpoint not available";
inline constexpr std::string_view kLinkLost = "Spojení přerušeno"_w;
} // namespace linkText

class TLinkState {
public:
    // Requests, raised by the user interface before Start.
    std::atomic<bool> downloadRequested { false };
    std::atomic<bool> downloadAlways { false };
    std::atomic<bool> monitorRequested { false };
    std::atomic<bool> compareRequested { false };
    std::atomic<bool> upgradeRequested { false };

    // Progress, written by the worker.
    std::atomic<int32_t> compareResult { -1 }; // -1 not compared, 0 different, 1 equal
    std::atomic<bool> compiling { false };
    std::atomic<int32_t> compileStep { 0 };
    std::atomic<bool> comparing { false };
    std::atomic<bool> downloading { false };
    std::atomic<bool> downloaded { false };
    std::atomic<bool> upgrading { false };
    std::atomic<int32_t> blocksRemaining { 0 };
    std::atomic<bool> workerFinished { false };
    std::atomic<bool> connected { false };
    std::atomic<uint64_t> polls { 0 };          // monitoring polls completed
    std::atomic<uint64_t> failedAttempts { 0 }; // exchanges of the worker that had to be repeated
    // Monitoring goes on over a dead line: linkLost while no reply comes,
    // with the time of the last good poll (steady clock, milliseconds).
    std::atomic<bool> linkLost { false };
    std::atomic<int64_t> lastGoodPollMs { 0 };
    std::atomic<uint64_t> ramBytesRead { 0 };   // RAM bytes the polls have read
    std::atomic<uint64_t> ramReads { 0 };       // RAM read exchanges of the polls

    // Posted by the user interface while monitoring, consumed by the worker.
    std::atomic<bool> resetRequest { false };
    std::atomic<bool> stepRequest { false };
    std::atomic<bool> runRequest { false };
    std::atomic<bool> waitRequest { false };
    // Read the whole used RAM at every poll whatever the plan (the full poll).
    std::atomic<bool> fullPoll { false };

    // The poll plan: set on any thread, taken by the worker's next poll. An
    // empty plan reads the whole used RAM.
    void SetPollPlan(TPollPlan plan);
    // The plan when it changed since the last take (generation differs).
    bool TakePollPlan(uint64_t& generation, TPollPlan& plan) const;

    // Freshness of the RAM image: a byte is fresh when the last poll read it
    // over a working line. The worker marks; the painter asks.
    void SetFresh(int32_t size, const std::vector<TRamRange>& reads);
    void MarkAllStale();
    bool IsFresh(int32_t offset, int32_t count) const;
    bool IsFresh(const TRamRange& r) const { return IsFresh(r.offset, r.count); }
    // Milliseconds since the last good poll; -1 before the first.
    int64_t MsSinceGoodPoll() const;
    static int64_t NowMs();

    TStatusBlock Status() const;
    void SetStatus(const TStatusBlock& status);
    // What the project holds about its controller; the worker works on a
    // copy and hands back what a download changed.
    TPlcSettings Settings() const;
    void SetSettings(const TPlcSettings& settings);
    // The identification text read by the last download's hardware check.
    std::string IdText() const;
    void SetIdText(const std::string& text);
    // The target names the project's modules require (from compilation).
    std::vector<std::string> Hardware() const;
    void SetHardware(std::vector<std::string> names);

    // The line the window's timer shows while the worker runs (first match):
    // upgrade steps, compile step, comparing, blocks to send, or the
    // controller's status while connected ("Spojení přerušeno" and the
    // seconds since the last good poll while the line is dead); empty when
    // none applies.
    std::string ProgressText() const;
    // The text shown once the worker has been stopped: the comparison's
    // verdict when one was made, else the worker's text.
    std::string FinalText(const std::string& workerText) const;

    // "Stop", "Wait", "Run" or "???" by the state byte.
    static std::string StateName(uint8_t state);
    // State + "  Perioda=" + period + "us (Smyčka=" + loop counter + ")".
    static std::string StatusText(const TStatusBlock& status);

private:
    mutable std::mutex lock_;
    TStatusBlock status_ {};
    TPlcSettings settings_;
    std::string idText_;
    std::vector<std::string> hardware_;
    TPollPlan plan_;
    uint64_t planGeneration_ = 0;
    std::vector<uint8_t> fresh_;
};

} // namespace qx
