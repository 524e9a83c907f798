#pragma once
// The key sequence that scrambles transfers to and from the controller's
// flash (areas 10 and 11). Writing a command to the command area seeds the
// key on both sides (command 255 does nothing else); every 16-bit word moved afterwards advances it:
//   k' = k * 58594 + 3,  word -> k' + (k' XOR word)        (all mod 65536)
// The tool applies this to data it writes and to data it has read; the
// controller applies the inverse, (word - k') XOR k', to both.

#include <cstdint>
#include <ctime>
#include <span>

namespace qx {

class TScrambler {
public:
    // The seed s for a calendar time in seconds.
    static uint16_t seedFor(std::time_t seconds);
    // The 32-bit command value written to the command area: the seed and
    // the command number c folded together.
    static uint32_t commandValue(uint16_t seed, uint8_t command);
    // The seed and the command number back out of a command value.
    static void splitCommand(uint32_t value, uint16_t& seed, uint8_t& command);

    // Seeds the key for command c at the given time; returns the four
    // little-endian bytes to write to area 8, address 0.
    void seed(uint8_t command, std::time_t seconds, uint8_t out[4]);
    void setKey(uint16_t key) { key_ = key; }
    uint16_t key() const { return key_; }

    // In place, count / 2 little-endian words (an odd last byte stays).
    void scramble(std::span<uint8_t> data);   // the tool's direction
    void unscramble(std::span<uint8_t> data); // the controller's direction

private:
    uint16_t next();
    uint16_t key_ = 0;
};

} // namespace qx
