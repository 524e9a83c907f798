#include "TPlcConfig.h"

#include "LittleEndian.h"

#include <algorithm>

namespace qx {

TPlcConfig TPlcConfig::clamped() const
{
    TPlcConfig c;
    c.Delay = Delay >= 1 && Delay <= 250 ? Delay : 10;
    static constexpr int speeds[] = { 2, 4, 9, 19, 38 };
    c.Comspeed = std::find(std::begin(speeds), std::end(speeds), Comspeed) != std::end(speeds) ? Comspeed : 38;
    c.Loop = std::clamp(Loop, 0, 255);
    c.PBaddr = PBaddr >= 1 && PBaddr <= 126 ? PBaddr : 1;
    c.StartUp = StartUp >= 1 && StartUp <= 250 ? StartUp : 0;
    return c;
}

uint16_t TPlcConfig::checksum(int delay, int comspeed, int loop, int pbaddr, int startUp)
{
    return uint16_t(((comspeed * 256 + delay) ^ 0x55AA) + ((pbaddr * 256 + loop) ^ 0xAA55) + (startUp ^ 0x2222));
}

std::array<uint8_t, TPlcConfig::kSize> TPlcConfig::encode() const
{
    const TPlcConfig c = clamped();
    const uint16_t sum = checksum(c.Delay, c.Comspeed, c.Loop, c.PBaddr, c.StartUp);
    std::array<uint8_t, kSize> b = { uint8_t(c.Delay), uint8_t(c.Comspeed), uint8_t(c.Loop), uint8_t(c.PBaddr) };
    le::put16(&b[4], uint16_t(c.StartUp));
    le::put16(&b[6], sum);
    return b;
}

TPlcConfig TPlcConfig::decode(std::span<const uint8_t, kSize> b)
{
    TPlcConfig c;
    c.Delay = b[0];
    c.Comspeed = b[1];
    c.Loop = b[2];
    c.PBaddr = b[3];
    c.StartUp = le::get16(&b[4]);
    return c;
}

bool TPlcConfig::checksumValid(std::span<const uint8_t, kSize> b)
{
    const TPlcConfig c = decode(b);
    return checksum(c.Delay, c.Comspeed, c.Loop, c.PBaddr, c.StartUp) == le::get16(&b[6]);
}

} // namespace qx
