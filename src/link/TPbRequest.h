#pragma once
// One request to the controller and the four services that carry it in FDL
// variable frames: Read, Write, WriteRead and DoubleWriteRead. The caller
// fills the request before each call. The services report success or
// failure only; errors of the port propagate.

#include "ControllerServices.h"
#include "TComPort.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qx {

struct TPbRequest {
    TComPort* port = nullptr;
    uint8_t DA = 1;
    uint8_t SA = 100;
    uint8_t readArea = 0;
    uint8_t readCount = 0;
    uint8_t writeArea = 0;
    uint8_t writeCount = 0;
    uint16_t readAddress = 0;
    uint16_t writeAddress = 0;
    uint32_t timeout = 0; // ms; 0: send and wait for no reply
    std::array<uint8_t, service::kMaxWrite> writeData {}; // room for the largest Write

    void setWriteData(std::span<const uint8_t> data); // also sets writeCount
};

// The second write part of a DoubleWriteRead.
struct TWritePart {
    uint8_t area = 0;
    uint16_t address = 0;
    std::vector<uint8_t> data;
};

// Telegrams in wire order, framing bytes left for the port to fill in; an
// empty vector when the request exceeds the service's limits.
std::vector<uint8_t> readTelegram(const TPbRequest& rq);
std::vector<uint8_t> writeTelegram(const TPbRequest& rq);
std::vector<uint8_t> writeReadTelegram(const TPbRequest& rq);
std::vector<uint8_t> doubleWriteReadTelegram(const TPbRequest& rq, const TWritePart& second);

// Whether a reply carries the read data asked for: a variable frame with
// LE = read count + 3, addressed to our SA (any addressee when SA is 126),
// FC 08. The data then starts at byte 7.
bool acceptDataReply(const TReply& reply, uint8_t ourSA, uint8_t readCount);
// Whether a reply is the short acknowledgement.
bool acceptAck(const TReply& reply);

// The services. out receives readCount bytes (room for 246 is enough).
bool Read(TPbRequest& rq, uint8_t* out);
bool Write(TPbRequest& rq);
bool WriteRead(TPbRequest& rq, uint8_t* out);
bool DoubleWriteRead(TPbRequest& rq, uint8_t* out, const TWritePart& second);

} // namespace qx
