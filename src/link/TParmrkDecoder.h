#pragma once
// Undoes the marking of line errors in the input of a POSIX terminal set to
// PARMRK without IGNPAR: a byte received with a parity or framing error
// arrives as FF 00 X (a break as FF 00 00), a valid FF as FF FF. The decoder
// passes data bytes on (X included, so that a frame keeps its length) and
// remembers that an error was marked. Escapes may be split across reads.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx {

class TParmrkDecoder {
public:
    void feed(const uint8_t* bytes, std::size_t n, std::vector<uint8_t>& out);
    // True when an error mark was decoded since the last call; clears it.
    bool takeMarked();
    void reset();

private:
    enum class State { Data, AfterFF, AfterFF00 } state_ = State::Data;
    bool marked_ = false;
};

} // namespace qx
