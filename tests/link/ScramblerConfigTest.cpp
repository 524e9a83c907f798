// The key sequence of flash transfers, the configuration block, and the
// plans of single-value RAM writes.

#include "Cp1250.h"
#include "Error.h"
#include "TPlcConfig.h"
#include "TRamWritePlan.h"
#include "TScrambler.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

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

namespace {

} // namespace

TEST(RamWrite, PlansEachSize)
{
    const TRamArea ram; // 0x600, 0xB00 bytes
    using P = TRamWritePlan::Part;
    auto same = [](const TRamWritePlan& w, std::vector<P> parts) {
        if (w.parts.size() != parts.size())
            return false;
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (w.parts[i].area != parts[i].area || w.parts[i].offset != parts[i].offset || w.parts[i].data != parts[i].data)
                return false;
        return true;
    };
    // Bit 3 of byte 0x601 is bit 11 of the word at 0x600.
    EXPECT_TRUE(same(TRamWritePlan::bit(ram, 0x601 * 8 + 3, 1), { { 17, 0, { 0x00, 0x08 } } }));
    EXPECT_TRUE(same(TRamWritePlan::bit(ram, 0x601 * 8 + 3, 0), { { 16, 0, { 0xFF, 0xF7 } } }));
    EXPECT_TRUE(same(TRamWritePlan::bit(ram, 0x604 * 8, 1), { { 17, 4, { 0x01, 0x00 } } }));
    // A byte at an odd address keeps the low byte and ORs the value into the high one.
    EXPECT_TRUE(same(TRamWritePlan::byte(ram, 0x605 * 8, 0xAB), { { 16, 4, { 0xFF, 0x00 } }, { 17, 4, { 0x00, 0xAB } } }));
    EXPECT_TRUE(same(TRamWritePlan::byte(ram, 0x604 * 8, 0x1CD), { { 16, 4, { 0x00, 0xFF } }, { 17, 4, { 0xCD, 0x00 } } }));
    EXPECT_TRUE(same(TRamWritePlan::word(ram, 0x602 * 8, 0x1234), { { 9, 2, { 0x34, 0x12 } } }));
    EXPECT_TRUE(same(TRamWritePlan::longValue(ram, 0x10FC * 8, -2), { { 9, 0xAFC, { 0xFE, 0xFF, 0xFF, 0xFF } } }));

    Bytes image(0xB00, 0x00);
    image[4] = 0x11;
    image[5] = 0x22;
    TRamWritePlan::byte(ram, 0x605 * 8, 0xAB).applyTo(image);
    TRamWritePlan::bit(ram, 0x604 * 8 + 7, 1).applyTo(image);
    EXPECT_EQ(image[4], 0x91);
    EXPECT_EQ(image[5], 0xAB);
}

TEST(RamWrite, RefusesOutOfRangeMisalignedAndBadBits)
{
    const TRamArea ram;
    const std::pair<std::function<void()>, std::string> cases[] = {
        { [&] { TRamWritePlan::bit(ram, 0x5FF * 8 + 7, 1); }, "Zápis bitu mimo RAM:05FF" },
        { [&] { TRamWritePlan::bit(ram, 0x1100 * 8, 1); }, "Zápis bitu mimo RAM:1100" },
        { [&] { TRamWritePlan::bit(ram, -1, 1); }, "Zápis bitu mimo RAM:FFFFFFFF" },
        { [&] { TRamWritePlan::bit(ram, 0x600 * 8, 2); }, "Hodnota bitu do RAM mimo rozsah" },
        { [&] { TRamWritePlan::bit(ram, 0x600 * 8, -1); }, "Hodnota bitu do RAM mimo rozsah" },
        { [&] { TRamWritePlan::byte(ram, 0x1100 * 8, 1); }, "Zápis bajtu mimo RAM:1100" },
        { [&] { TRamWritePlan::byte(ram, 0x600 * 8 + 1, 1); }, "Nezarovnaný přístup do RAM!" },
        { [&] { TRamWritePlan::word(ram, 0x601 * 8, 1); }, "Nezarovnaný přístup do RAM!" },
        { [&] { TRamWritePlan::word(ram, 0x10FF * 8, 1); }, "Zápis wordu mimo RAM:10FF" },
        { [&] { TRamWritePlan::longValue(ram, 0x0400 * 8, 1); }, "Zápis longu mimo RAM:0400" },
        // A long must fit whole: at the last word it would reach past RAM.
        { [&] { TRamWritePlan::longValue(ram, 0x10FE * 8, 1); }, "Zápis longu mimo RAM:10FE" },
        { [&] { TRamWritePlan::longValue(ram, 0x602 * 8 + 8, 1); }, "Nezarovnaný přístup do RAM!" },
    };
    for (const auto& [call, message] : cases)
        EXPECT_EQ(qx::test::errorOf(call), std::string(qx::fromUtf8(message)));
}
