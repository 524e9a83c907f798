#pragma once
// The simulated controller's memory and its answers to requests: a slave
// station on the bus that decodes one request frame and builds its reply.
//
// Memory, by area code:
//    8  command and status area, 16 bytes: a command is the seeded 32-bit
//       value written at 0; the status block is read at 4 (state at 5,
//       result of the last command at 6, loop counter at 8, period in
//       microseconds at 12)
//    9  RAM, 0xB00 bytes from the start of the data section
//   10  code flash, 64 KiB (bank FE), scrambled transfers
//   11  data flash, 32 KiB (FF0000..FF7FFF), scrambled transfers
//   12  configuration block, 8 bytes, taken only with a valid checksum
//   13  control block, 96 bytes: 8 breakpoint slots of 12 bytes (passes,
//       compare value, word address, mask); while the program runs, an
//       armed slot (passes not 0) whose condition holds on a pass counts
//       down, and the program waits when a slot's passes run out
//   14  identification text, 64 bytes, read only
//   16  AND of a 16-bit mask into a RAM word;  17  OR of one
// Flash is programmed as flash is: bits only go from 1 to 0; commands 10 and
// 9 erase the code and the data flash (and stop the program). Command 1
// (reset) puts the flash into the controller's memory, loads RAM from the
// data image in data flash (FF7400, the data section's initial values) and
// runs the program's Init routine; 2 waits, 3 runs, 4 steps one loop. The
// program runs in the runtime (TSimRuntime) on simulated time, which follows
// msClock, or runs as fast as it can in fast mode.
//
// Requests that cannot be served (unknown area, out of range, bad length,
// read-only area, wrong checksum of a configuration) are answered with a
// fixed frame carrying FC 01; frames for other stations get no answer.

#include "ControllerMemory.h"
#include "ControllerServices.h"
#include "TControlSlot.h"
#include "TPlcConfig.h"
#include "TScrambler.h"
#include "TSimRuntime.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qx::sim {

using TState = ControllerState;
using TBreakpointSlot = TControlSlot;

class TSimController {
public:
    static constexpr std::size_t kCommandAreaSize = 16;
    static constexpr std::size_t kRamSize = layout::kData.length;

    static std::string defaultIdText();

    explicit TSimController(uint8_t pbaddr = 1, std::string idText = defaultIdText());

    // Milliseconds of a monotonic clock that simulated time follows (tests
    // fix it).
    std::function<int64_t()> msClock;

    // Runs the program up to the present: the milliseconds msClock says
    // have passed since the last call, or in fast mode a slice of simulated
    // time as large as a moment of real time allows. Every request does it
    // first; the server calls it between requests.
    void advance();
    // Fast mode: simulated time runs as fast as the program can be run.
    void setFast(bool fast) { fast_ = fast; }
    bool fast() const { return fast_; }
    // The program runtime: memory, CPU core, terminals of the process image.
    TSimRuntime& runtime() { return runtime_; }

    // The reply to one received frame, framed and ready to send, or nothing
    // when the station does not answer.
    std::optional<std::vector<uint8_t>> handle(std::span<const uint8_t> frame);

    // The address it answers at: PBaddr of its configuration (1 when outside 1..126).
    uint8_t address() const;
    // The minimum reply delay of its configuration, ms.
    int replyDelayMs() const { return config_[0]; }

    void setIdText(const std::string& text);
    TState state() const { return TState(runtime_.state()); }
    uint8_t lastResult() const { return result_; }
    uint16_t key() const { return key_.key(); }

    std::span<uint8_t> ram() { return { ram_, kRamSize }; }
    std::span<uint8_t> codeFlash() { return codeFlash_; }
    std::span<uint8_t> dataFlash() { return dataFlash_; }
    std::span<uint8_t> controlBlock() { return runtime_.controlBlock(); }
    std::span<const uint8_t, TPlcConfig::kSize> configBlock() const { return config_; }
    TControlSlot slot(int index) const;

private:
    struct Region {
        uint8_t* data;
        std::size_t size;
    };
    std::optional<Region> region(uint8_t area);
    bool readArea(uint8_t area, uint16_t address, uint8_t count, std::vector<uint8_t>& out);
    bool writeArea(uint8_t area, uint16_t address, std::span<const uint8_t> data);
    void command(uint32_t value);
    void updateStatus();
    std::optional<std::vector<uint8_t>> serve(uint8_t master, std::span<const uint8_t> du, bool wantsData);

    std::array<uint8_t, kCommandAreaSize> commandArea_ {};
    TSimRuntime runtime_;
    uint8_t* ram_; // the data section in the runtime's memory
    std::vector<uint8_t> codeFlash_;
    std::vector<uint8_t> dataFlash_;
    std::array<uint8_t, TPlcConfig::kSize> config_ {};
    std::array<uint8_t, area::kIdTextSize> idText_ {};
    TScrambler key_;
    uint8_t result_ = 0;
    bool fast_ = false;
    bool clockStarted_ = false;
    int64_t clockMs_ = 0; // msClock at the last advance
};

} // namespace qx::sim
