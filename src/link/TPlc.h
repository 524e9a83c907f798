#pragma once
// The controller's services as the tool uses them: repetition with the
// project's attempt count, reading the controller settings (project
// identification, identification text, configuration), writing the
// configuration, single-value writes into controller RAM and the status
// block. Every exchange goes through the port's lock, so calls from the user
// interface interleave with the worker telegram by telegram.

#include "ControllerMemory.h"
#include "Cp1250.h"
#include "TComPort.h"
#include "TPbRequest.h"
#include "TPlcConfig.h"
#include "TRamWritePlan.h"
#include "TScrambler.h"

#include <array>
#include <ctime>
#include <functional>
#include <string>

namespace qx {

// What the project holds about its controller.
struct TPlcSettings {
    TPlcConfig config;          // Delay, Comspeed, Loop, PBaddr, StartUp
    uint8_t answerAddress = 1;  // where the controller is known to answer
    uint8_t SA = 100;           // this tool's station address
    int attempts = 3;
    int replyTimeoutMs = -1; // when not negative, used instead of Delay + 2 * Loop
};

// The reply time-out of an exchange: Delay + 2 * Loop of the configuration
// held (or the fixed time-out when one is set) + extraMs.
uint32_t replyTimeoutFor(const TPlcSettings& settings, uint32_t extraMs = 0);

struct TControllerSettings {
    std::string projectId; // identification of the project the controller holds
    std::string idText;    // type and version of the processor module
    TPlcConfig config;
};

class TPlc {
public:
    static constexpr uint32_t kConfigWriteExtraMs = 2000;

    TPlc(TComPort& port, TPlcSettings& settings);

    // Calendar time in seconds for seeding keys (tests fix it).
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };

    // Delay + 2 * Loop + extra, from the configuration the project holds.
    uint32_t replyTimeout(uint32_t extraMs = 0) const;
    // A request to the controller with our addresses and the reply time-out.
    TPbRequest request(uint32_t extraMs = 0) const;
    // Runs a service up to the attempt count, stopping at the first success;
    // with resetPort, resets the port after each failed attempt.
    bool repeat(const std::function<bool()>& service, bool resetPort);

    // The project identification: seeds a key of its own with command 255
    // and reads 40 bytes of data flash at 0x7FC4. Both texts are empty when
    // their area is unprogrammed (all 0xFF).
    bool readProjectId(std::string& text);
    bool readIdText(std::string& text);
    // The project identification as shown: "(žádný projekt)" when empty.
    static std::string shownProjectId(const std::string& projectId);
    // Reads the configuration block; the project takes its values and PBaddr
    // becomes the address the controller answers at.
    bool readConfig(TPlcConfig& config);
    // All three, in that order. When the worker runs (ownProjectId given),
    // the first 39 characters of the project's own identification stand in
    // for the controller's. Raises Error "Konfiguraci PLC se nepodařilo načíst!".
    TControllerSettings readSettings(const std::string* ownProjectId = nullptr);

    // Writes the configuration, clamped and with its checksum, to the address
    // the controller answers at now; on success the project takes the values
    // and the new PBaddr becomes the address it answers at.
    bool writeConfig(const TPlcConfig& config);

    // Single-value writes into controller RAM, each one exchange that also
    // reads the status block; the port is reset after each failed attempt.
    // Raise Error "Chyba komunikace" when every attempt failed, and the range
    // and alignment messages of TRamWritePlan.
    void writeBit(const TRamArea& ram, int64_t bitAddress, int64_t value);
    void writeByte(const TRamArea& ram, int64_t bitAddress, int64_t value);
    void writeWord(const TRamArea& ram, int64_t bitAddress, int64_t value);
    void writeLong(const TRamArea& ram, int64_t bitAddress, int64_t value);
    void write(const TRamWritePlan& value);

    // Reads the status block (area 8, address 4, 10 bytes).
    bool readStatus();
    // The status block of the last exchange that read it.
    const TStatusBlock& status() const { return status_; }

    TPlcSettings& settings() { return settings_; }
    TComPort& port() { return port_; }

private:
    TComPort& port_;
    TPlcSettings& settings_;
    TStatusBlock status_ {};
};

// Messages of the controller dialogs.
namespace plcText {
inline constexpr std::string_view kReadFailed = "Konfiguraci PLC se nepodařilo načíst!"_w;
inline constexpr std::string_view kConfigWritten = "Konfigurace zapsána do PLC."_w;
inline constexpr std::string_view kConfigNotConfirmed = "Uložení konfigurace PLC nebylo potvrzeno!"_w;
inline constexpr std::string_view kCommunicationError = "Chyba komunikace";
inline constexpr std::string_view kNoProject = "(žádný projekt)"_w;
} // namespace plcText

} // namespace qx
