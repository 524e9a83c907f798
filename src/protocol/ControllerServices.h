#pragma once
// What the tool and the controller say to each other inside FDL frames: the
// services, the areas they address, the commands and the status block.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qx {

// Area codes of the controller's memory (one code space for reads and writes).
namespace area {
inline constexpr uint8_t kCommand = 8;    // command (write 4 at 0) and status block (read 10 at 4)
inline constexpr uint8_t kRam = 9;        // RAM from the start of the data section
inline constexpr uint8_t kCodeFlash = 10; // scrambled
inline constexpr uint8_t kDataFlash = 11; // scrambled
inline constexpr uint8_t kConfig = 12;    // configuration block, 8 bytes
inline constexpr uint8_t kControl = 13;   // control block, 96 bytes
inline constexpr uint8_t kIdText = 14;    // identification text, 64 bytes, read only
inline constexpr uint8_t kRamAnd = 16;    // 16-bit mask ANDed into a RAM word
inline constexpr uint8_t kRamOr = 17;     // 16-bit mask ORed into a RAM word

inline constexpr uint8_t kIdTextSize = 64;
inline constexpr uint8_t kCommandSize = 4; // the seeded command value, at address 0

// Transfers to and from flash are scrambled.
constexpr bool isFlash(uint8_t code) { return code == kCodeFlash || code == kDataFlash; }
} // namespace area

namespace service {
inline constexpr uint8_t kFcSendData = 0x63;    // request, send data with acknowledgement
inline constexpr uint8_t kFcRequestData = 0x6C; // request, send and request data
inline constexpr uint8_t kFcDataReply = 0x08;   // reply carrying data
inline constexpr uint8_t kFcUserError = 0x01;   // reply: the request cannot be served
inline constexpr uint8_t kFcStatusOk = 0x00;    // reply to an FDL status request
inline constexpr uint8_t kRead = 0x0B;
inline constexpr uint8_t kWrite = 0x0C;
inline constexpr uint8_t kWriteRead = 0x0D;

inline constexpr std::size_t kMaxRead = 246;
inline constexpr std::size_t kMaxWrite = 241;
inline constexpr std::size_t kMaxWriteReadWrite = 237;
inline constexpr std::size_t kDoubleWriteLimit = 234; // both write counts together stay below
inline constexpr uint8_t kAnyAddressee = 126;         // our SA at which any reply addressee is taken
} // namespace service

// Commands written to the command area.
namespace cmd {
inline constexpr uint8_t kReset = 1;
inline constexpr uint8_t kWait = 2;
inline constexpr uint8_t kRun = 3;
inline constexpr uint8_t kStep = 4;
inline constexpr uint8_t kEraseData = 9;
inline constexpr uint8_t kEraseCode = 10;
inline constexpr uint8_t kSeedOnly = 255; // seeds the key and does nothing else (identification)
} // namespace cmd

// The controller's state as the status block reports it.
enum class ControllerState : uint8_t { Stop = 0, Wait = 2, Run = 3 };

// The status block: 10 bytes read from the command area at address 4.
namespace status {
inline constexpr uint16_t kAddress = 4;
inline constexpr uint8_t kSize = 10;
inline constexpr std::size_t kState = 1;       // ControllerState
inline constexpr std::size_t kResult = 2;      // of the last command, 0 accepted
inline constexpr std::size_t kFault = 3;       // the program stopped by itself (not read by the tool)
inline constexpr std::size_t kLoopCounter = 4; // 16 bits
inline constexpr std::size_t kPeriodUs = 8;    // 16 bits, measured loop period
} // namespace status

using TStatusBlock = std::array<uint8_t, status::kSize>;

// The text of a text area (project id, identification): up to the first zero
// byte; an unprogrammed area (all bytes 0xFF, erased flash) holds none.
inline std::string areaText(const uint8_t* bytes, std::size_t n)
{
    if (std::all_of(bytes, bytes + n, [](uint8_t b) { return b == 0xFF; }))
        return {};
    const auto* end = std::find(bytes, bytes + n, uint8_t(0));
    return std::string(reinterpret_cast<const char*>(bytes), reinterpret_cast<const char*>(end));
}

} // namespace qx
