#pragma once
// An in-memory byte stream: what is written goes to a responder, whose
// answer becomes the input to read. Reads never wait: what is not there by
// the time of the read is never coming. Line errors can be attached to input
// bytes, and each operation can be made to fail.

#include "TByteStream.h"

#include <deque>
#include <functional>
#include <span>
#include <vector>

namespace qx {

class TLoopbackStream : public TByteStream {
public:
    using Responder = std::function<void(std::span<const uint8_t> written, TLoopbackStream& stream)>;

    void setResponder(Responder responder) { responder_ = std::move(responder); }
    // Queues input; lineErrors are flagged when the first of these bytes is read.
    void queueInput(std::span<const uint8_t> bytes, unsigned lineErrors = 0);

    // Every write, in order.
    const std::vector<std::vector<uint8_t>>& writes() const { return writes_; }
    std::size_t pendingInput() const { return input_.size(); }
    const TSerialSettings& settings() const { return settings_; }
    int resets() const { return resets_; }

    TStreamStatus failOpen = TStreamStatus::Ok;
    TStreamStatus failReset = TStreamStatus::Ok;
    bool failWrite = false;
    bool failRead = false;

    TStreamStatus open(const TSerialSettings& settings) override;
    bool isOpen() const override { return open_; }
    void close() override { open_ = false; }
    TStreamStatus reset() override;
    bool write(const uint8_t* data, std::size_t n, Deadline deadline) override;
    bool drain() override { return open_; }
    long read(uint8_t* data, std::size_t n, Deadline deadline) override;
    void flushInput() override;
    unsigned takeLineErrors() override;

private:
    Responder responder_;
    std::deque<uint8_t> input_;
    std::deque<unsigned> inputErrors_;
    std::vector<std::vector<uint8_t>> writes_;
    TSerialSettings settings_;
    unsigned lineErrors_ = 0;
    int resets_ = 0;
    bool open_ = false;
};

} // namespace qx
