// The key sequence of flash transfers and the configuration block.

#include "TPlcConfig.h"
#include "TScrambler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qx;
using Bytes = std::vector<uint8_t>;

TEST(Scrambler, SeedsAndTransformsWithAKnownKey)
{
    // Time 65536 has low 16 bits 0: s = 1. Command 255: ((1 ^ 255) + 65536) + 0x48580613.
    EXPECT_EQ(TScrambler::seedFor(65536), 1);
    EXPECT_EQ(TScrambler::seedFor(1), uint16_t(68781));
    TScrambler key;
    uint8_t seed[4];
    key.seed(255, 65536, seed);
    EXPECT_EQ(Bytes(seed, seed + 4), Bytes({ 0x11, 0x07, 0x59, 0x48 }));
    EXPECT_EQ(key.key(), 1);

    // k1 = 58597 = 0xE4E5: 0x0000 -> 0xE4E5 + 0xE4E5 = 0xC9CA.
    // k2 = 58597 * 58594 + 3 = 0x062D (mod 65536): 0x1234 -> 0x062D + (0x062D ^ 0x1234) = 0x1A46.
    Bytes data = { 0x00, 0x00, 0x34, 0x12, 0x77 };
    key.scramble(data);
    EXPECT_EQ(data, Bytes({ 0xCA, 0xC9, 0x46, 0x1A, 0x77 }));
    EXPECT_EQ(key.key(), 0x062D);

    // The controller's direction undoes it along the same sequence.
    TScrambler controller;
    controller.setKey(1);
    controller.unscramble(data);
    EXPECT_EQ(data, Bytes({ 0x00, 0x00, 0x34, 0x12, 0x77 }));
}

TEST(Scrambler, CommandValueSplitsBack)
{
    for (uint16_t s : { 0, 1, 0x7FFF, 0xFFFF, 0x1234 })
        for (int c : { 0, 1, 3, 9, 10, 255 }) {
            uint16_t seed;
            uint8_t command;
            TScrambler::splitCommand(TScrambler::commandValue(s, uint8_t(c)), seed, command);
            EXPECT_EQ(seed, s);
            EXPECT_EQ(command, c);
        }
}

TEST(PlcConfig, ClampsAndChecksums)
{
    // Defaults: ((0x260A ^ 0x55AA) + (0x0105 ^ 0xAA55) + (0 ^ 0x2222)) mod 65536 = 0x4112.
    EXPECT_EQ(TPlcConfig().encode(), (std::array<uint8_t, 8> { 0x0A, 0x26, 0x05, 0x01, 0x00, 0x00, 0x12, 0x41 }));

    const struct {
        const char* what;
        TPlcConfig in;
        TPlcConfig out;
    } cases[] = {
        { "Delay 0", { 0, 38, 5, 1, 0 }, { 10, 38, 5, 1, 0 } },
        { "Delay 251", { 251, 38, 5, 1, 0 }, { 10, 38, 5, 1, 0 } },
        { "Delay 250", { 250, 38, 5, 1, 0 }, { 250, 38, 5, 1, 0 } },
        { "PBaddr 127", { 10, 38, 5, 127, 0 }, { 10, 38, 5, 1, 0 } },
        { "PBaddr 0", { 10, 38, 5, 0, 0 }, { 10, 38, 5, 1, 0 } },
        { "PBaddr 126", { 10, 38, 5, 126, 0 }, { 10, 38, 5, 126, 0 } },
        { "Comspeed 9", { 10, 9, 5, 1, 0 }, { 10, 9, 5, 1, 0 } },
        { "Comspeed 96", { 10, 96, 5, 1, 0 }, { 10, 38, 5, 1, 0 } },
        { "Loop -3", { 10, 38, -3, 1, 0 }, { 10, 38, 0, 1, 0 } },
        { "Loop 300", { 10, 38, 300, 1, 0 }, { 10, 38, 255, 1, 0 } },
        { "StartUp 251", { 10, 38, 5, 1, 251 }, { 10, 38, 5, 1, 0 } },
        { "StartUp 250", { 10, 38, 5, 1, 250 }, { 10, 38, 5, 1, 250 } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.in.clamped(), c.out) << c.what;
        const auto block = c.in.encode();
        EXPECT_EQ(TPlcConfig::decode(block), c.out) << c.what;
        EXPECT_TRUE(TPlcConfig::checksumValid(block)) << c.what;
    }
    auto block = TPlcConfig { 20, 19, 7, 5, 100 }.encode();
    block[2] ^= 1;
    EXPECT_FALSE(TPlcConfig::checksumValid(block));
}
