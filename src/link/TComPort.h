#pragma once
// The one serial port of the program. Frames an outgoing telegram, sends it,
// receives and validates at most one reply, and serialises all of this
// between threads with its lock: each Open, Reset, Close and each whole
// Transfer (write plus reply) is atomic, so exchanges of the user interface
// and of the worker interleave one telegram at a time.

#include "FdlFrame.h"
#include "TByteStream.h"
#include "TSignal.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace qx {

// One reply telegram, whole and in wire order.
struct TReply {
    std::array<uint8_t, fdl::kMaxTelegram> bytes {};
    std::size_t length = 0;
};

class TComPort {
public:
    // Without a stream the port uses the serial device (TSerialStream).
    explicit TComPort(std::unique_ptr<TByteStream> stream = nullptr);
    ~TComPort();

    // The process-wide port.
    static TComPort& instance();

    // (Re)opens and configures the port. parity: 0 none, 1 odd, 2 even.
    // readTimeoutMs is the read time-out constant kept for the port.
    // Raises Error with the message naming the port on failure.
    void Open(const std::string& name, int baud, bool handshake, int readTimeoutMs, int parity);
    // Closes the device and opens it again with the settings of the last
    // Open (a device that went away and came back); raises Error when it
    // cannot be opened. Nothing before the first Open.
    void Reopen();
    // After a failed exchange: clears the error state, re-applies the
    // settings and the line-error reporting; leaves the port open.
    void Reset();
    void Close();
    bool isOpen() const;

    // After a failed exchange: reads and drops what still arrives until the
    // line has been quiet for quietMs (at most maxMs in all), so that a reply
    // coming late is not taken for the reply to the next telegram. Returns
    // the number of bytes dropped.
    std::size_t Settle(int quietMs, int maxMs);

    // Frames and sends the telegram (1, 6 or 7..255 bytes in wire order; the
    // framing bytes are filled in here). With a reply, waits for one reply
    // telegram and returns whether it was valid, copying it into *reply when
    // it was. Without one, returns true after the write. Raises Error
    // "Invalid PBT length." (nothing sent) and the device failures.
    bool Transfer(std::span<const uint8_t> telegram, uint32_t replyTimeoutMs, TReply* reply);

    // Character time in ms: 11000 / baud with parity, 10000 / baud without,
    // for 9600 baud and less; 1 above.
    static int characterTime(int baud, bool parity);

    // Time-outs of the last Open (ms): read multiplier, read constant,
    // write multiplier, write constant.
    struct TTimeouts {
        int readInterval = 0, readMultiplier = 0, readConstant = 0, writeMultiplier = 0, writeConstant = 0;
    };
    TTimeouts timeouts() const { return timeouts_; }
    const TSerialSettings& settings() const { return settings_; }

    std::size_t bytesWritten() const { return written_; }
    std::size_t bytesReceived() const { return received_; }
    uint64_t sentCount() const { return sent_; }
    uint64_t acceptedCount() const { return accepted_; }

    TByteStream& stream() { return *stream_; }

private:
    std::unique_ptr<TByteStream> stream_;
    TSerialSettings settings_;
    TTimeouts timeouts_;
    TSignal signal_;
    std::size_t written_ = 0, received_ = 0;
    uint64_t sent_ = 0, accepted_ = 0;
};

} // namespace qx
