#pragma once
// The byte stream under the port: a serial device, or a stand-in for tests.
// TComPort frames, times and validates; the stream only moves bytes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qx {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

enum class TParity { None = 0, Odd = 1, Even = 2 };

struct TSerialSettings {
    std::string name;  // device name: "/dev/ttyUSB0", "COM1", a pseudo-terminal
    int baud = 38400;
    bool handshake = false;  // RTS/CTS flow control; clear: RTS drives an RS-485 transmitter
    TParity parity = TParity::None;
};

// Line errors flagged by the device, as bits.
enum TLineError : unsigned {
    kLineFraming = 1,
    kLineParity = 2,
    kLineOverrun = 4,
    kLineBreak = 8,
    kLineMarked = 16,  // an error mark whose kind the driver does not tell
};

// Which step of opening or resetting failed; TComPort turns it into a message.
enum class TStreamStatus {
    Ok,
    OpenFailed,
    BuffersFailed,
    GetStateFailed,
    SetStateFailed,
    LineErrorsFailed,
};

class TByteStream {
public:
    virtual ~TByteStream() = default;

    virtual TStreamStatus open(const TSerialSettings& settings) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // After a failed exchange: clears the error state, re-applies the line
    // settings and line-error reporting, discards pending input.
    virtual TStreamStatus reset() = 0;

    // Writes all n bytes by the deadline; false when the device refused.
    virtual bool write(const uint8_t* data, std::size_t n, Deadline deadline) = 0;
    // Waits until the bytes written have left the device.
    virtual bool drain() = 0;
    // Reads up to n bytes, returning as soon as n are there or the deadline
    // has passed; the count read, or -1 when the device failed.
    virtual long read(uint8_t* data, std::size_t n, Deadline deadline) = 0;
    // Discards everything received and not yet read.
    virtual void flushInput() = 0;
    // The line errors flagged since the last call, cleared.
    virtual unsigned takeLineErrors() = 0;
};

} // namespace qx
