#pragma once
// The controller's configuration block (area 12, 8 bytes):
//   0 Delay     minimum reply delay, ms            1..250, else 10
//   1 Comspeed  2, 4, 9, 19, 38 (x 1000 baud)      else 38
//   2 Loop      loop period, ms                    clamped to 0..255
//   3 PBaddr    station address                    1..126, else 1
//   4 StartUp   start delay after reset, ms (16)   1..250, else 0
//   6 checksum (16 bits)

#include <array>
#include <cstdint>
#include <span>

namespace qx {

struct TPlcConfig {
    static constexpr std::size_t kSize = 8;

    int Delay = 10;
    int Comspeed = 38;
    int Loop = 5;
    int PBaddr = 1;
    int StartUp = 0;

    // The values brought into their accepted ranges.
    TPlcConfig clamped() const;
    // The block as sent: clamped values and their checksum, little-endian.
    std::array<uint8_t, kSize> encode() const;
    // The values of a block as read; the checksum is not judged.
    static TPlcConfig decode(std::span<const uint8_t, kSize> block);
    static uint16_t checksum(int delay, int comspeed, int loop, int pbaddr, int startUp);
    // Whether a block's stored checksum matches its values.
    static bool checksumValid(std::span<const uint8_t, kSize> block);

    bool operator==(const TPlcConfig&) const = default;
};

} // namespace qx
