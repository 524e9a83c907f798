// The plans of single-value RAM writes: the parts the controller receives
// and the messages of refused writes.

#include "Cp1250.h"
#include "Error.h"
#include "TRamWritePlan.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qx;
using Bytes = std::vector<uint8_t>;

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
