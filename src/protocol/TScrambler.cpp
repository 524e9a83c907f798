#include "TScrambler.h"

#include "LittleEndian.h"

namespace qx {

uint16_t TScrambler::seedFor(std::time_t seconds)
{
    return uint16_t(uint32_t(uint16_t(seconds)) * 68780u + 1u);
}

uint32_t TScrambler::commandValue(uint16_t seed, uint8_t command)
{
    return (uint32_t(seed ^ command) + 65536u * seed) + 0x48580613u;
}

void TScrambler::splitCommand(uint32_t value, uint16_t& seed, uint8_t& command)
{
    const uint32_t folded = value - 0x48580613u; // (s XOR c) in the low half, s in the high half
    seed = uint16_t(folded >> 16);
    command = uint8_t(uint16_t(folded) ^ seed);
}

void TScrambler::seed(uint8_t command, std::time_t seconds, uint8_t out[4])
{
    const uint16_t s = seedFor(seconds);
    const uint32_t v = commandValue(s, command);
    le::put32(out, v);
    key_ = s;
}

uint16_t TScrambler::next()
{
    key_ = uint16_t(key_ * 58594u + 3u);
    return key_;
}

void TScrambler::scramble(std::span<uint8_t> data)
{
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const uint16_t w = le::get16(&data[i]);
        const uint16_t k = next();
        const uint16_t out = uint16_t(k + (k ^ w));
        le::put16(&data[i], out);
    }
}

void TScrambler::unscramble(std::span<uint8_t> data)
{
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const uint16_t w = le::get16(&data[i]);
        const uint16_t k = next();
        const uint16_t out = uint16_t(uint16_t(w - k) ^ k);
        le::put16(&data[i], out);
    }
}

} // namespace qx
