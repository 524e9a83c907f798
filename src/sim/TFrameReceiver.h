#pragma once
// The slave's side of the line: collects received bytes into frames. Bytes
// that cannot start a frame, and frames that fail their checks, are dropped
// one byte at a time until a frame lines up again, as a station does when it
// hunts for the next start delimiter. A pause on the line drops a partial
// frame.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx::sim {

class TFrameReceiver {
public:
    // Appends received bytes and moves every complete valid frame to frames.
    void feed(const uint8_t* bytes, std::size_t n, std::vector<std::vector<uint8_t>>& frames);
    // The line went quiet: what is buffered is no frame.
    void idle() { buffer_.clear(); }
    std::size_t pending() const { return buffer_.size(); }
    // Bytes dropped while hunting for frames, for diagnostics.
    std::size_t dropped() const { return dropped_; }

private:
    std::vector<uint8_t> buffer_;
    std::size_t dropped_ = 0;
};

} // namespace qx::sim
