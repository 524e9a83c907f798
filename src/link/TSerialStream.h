#pragma once
// The serial device under the port, realised with QSerialPort; on Linux the
// native handle supplies what Qt lacks: line-error marking (PARMRK, and the
// driver's error counters where it keeps them), tcdrain, low-latency mode
// for USB adapters, and RS-485 direction (TIOCSRS485, else RTS raised around
// each write).
//
// A QSerialPort may only be used from the thread it belongs to, and the port
// is shared by the user interface and the worker. So the QSerialPort lives in
// a thread of its own that runs no event loop; every call is handed to that
// thread and waited for. Reads take what is buffered before waiting and wait
// until the count is there or the deadline passes.

#include "TByteStream.h"

#include <atomic>
#include <memory>

namespace qx {

class TSerialStream : public TByteStream {
public:
    TSerialStream();
    ~TSerialStream() override;

    TStreamStatus open(const TSerialSettings& settings) override;
    bool isOpen() const override { return open_; }
    void close() override;
    TStreamStatus reset() override;
    bool write(const uint8_t* data, std::size_t n, Deadline deadline) override;
    bool drain() override;
    long read(uint8_t* data, std::size_t n, Deadline deadline) override;
    void flushInput() override;
    unsigned takeLineErrors() override;

private:
    class IoThread;
    struct Device;

    template <class F>
    auto call(F&& f) -> decltype(f());

    std::unique_ptr<IoThread> thread_;
    std::unique_ptr<Device> device_; // touched only on the I/O thread
    std::atomic<bool> open_ { false };
};

} // namespace qx
