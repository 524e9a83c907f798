#include "Cp1250.h"
#include "Error.h"
#include "TRamImage.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace qx;

namespace {

struct RecordingWriter : TRamWriter {
    void Write(const TRamWrite& write) override { writes.push_back(write); }
    std::vector<TRamWrite> writes;
};

// Data section 0x100..0x10F; bytes 0x100.. hold 0x11, 0x22, ...
class RamImageTest : public ::testing::Test {
protected:
    RamImageTest()
    {
        ram.Reset(0x100, 16);
        for (int i = 0; i < 16; ++i)
            ram.WriteByte((0x100 + i) * 8, uint32_t(0x11 * (i + 1)));
    }
    static int32_t bit(int32_t byteAddress, int32_t bitNumber = 0) { return byteAddress * 8 + bitNumber; }
    TRamImage ram;
};

} // namespace

TEST_F(RamImageTest, ReadsLittleEndianFromTheFront)
{
    EXPECT_EQ(ram.ReadByte(bit(0x101)), 0x22u);
    EXPECT_EQ(ram.ReadWord(bit(0x100)), 0x2211u);
    EXPECT_EQ(ram.ReadLong(bit(0x104)), 0x88776655u);
    EXPECT_EQ(ram.ReadBit(bit(0x100, 0)), 1u); // 0x11 = 0b00010001
    EXPECT_EQ(ram.ReadBit(bit(0x100, 1)), 0u);
    EXPECT_EQ(ram.ReadBit(bit(0x100, 4)), 1u);
    uint32_t v = 0;
    EXPECT_TRUE(ram.Read(bit(0x10E), 16, v));
    EXPECT_EQ(v, 0x10FFu);
    EXPECT_FALSE(ram.Read(bit(0x100), 4, v));
}

TEST_F(RamImageTest, ValuesMustLieWhollyInsideTheSection)
{
    struct Case {
        std::function<void()> access;
        std::string message;
    };
    const Case cases[] = {
        { [&] { ram.ReadBit(bit(0xFF, 7)); }, std::string("Čtení bitu mimo RAM:00FF"_w) },
        { [&] { ram.ReadByte(bit(0x110)); }, std::string("Čtení bajtu mimo RAM:0110"_w) },
        // A word or long that starts inside but ends past the section.
        { [&] { ram.ReadWord(bit(0x10F)); }, std::string("Čtení wordu mimo RAM:010F"_w) },
        { [&] { ram.ReadLong(bit(0x10E)); }, std::string("Čtení longu mimo RAM:010E"_w) },
        { [&] { ram.ReadLong(-1); }, std::string("Čtení longu mimo RAM:FFFFFFFF"_w) },
        { [&] { ram.ReadByte(bit(0x100, 3)); }, std::string("Nezarovnaný přístup do RAM:0100"_w) },
        { [&] { ram.ReadWord(bit(0x101)); }, std::string("Nezarovnaný přístup do RAM:0101"_w) },
        { [&] { ram.WriteBit(bit(0x110), 1); }, std::string("Zápis bitu mimo RAM:0110"_w) },
        { [&] { ram.WriteByte(bit(0xFF), 1); }, std::string("Zápis bajtu mimo RAM:00FF"_w) },
        { [&] { ram.WriteWord(bit(0x10F), 1); }, std::string("Zápis wordu mimo RAM:010F"_w) },
        { [&] { ram.WriteLong(bit(0x10E), 1); }, std::string("Zápis longu mimo RAM:010E"_w) },
        { [&] { ram.WriteWord(bit(0x103), 1); }, std::string("Nezarovnaný přístup do RAM!"_w) },
        { [&] { ram.WriteBit(bit(0x100), 2); }, "Hodnota bitu do RAM mimo rozsah" },
    };
    const std::vector<uint8_t> before = ram.Front();
    for (const Case& c : cases)
        EXPECT_EQ(qx::test::errorOf(c.access), c.message);
    EXPECT_EQ(ram.Front(), before);
    // The last word and long of the section are fine.
    EXPECT_EQ(ram.ReadLong(bit(0x10C)), 0x10FFEEDDu);
}

TEST_F(RamImageTest, OfflineWritesChangeTheFrontImage)
{
    ram.WriteBit(bit(0x101, 0), 1);
    ram.WriteBit(bit(0x101, 5), 0); // 0x22 = 0b00100010
    EXPECT_EQ(ram.ReadByte(bit(0x101)), 0x03u);
    ram.WriteWord(bit(0x102), 0xBEEF);
    EXPECT_EQ(ram.ReadWord(bit(0x102)), 0xBEEFu);
    ram.WriteLong(bit(0x10C), 0xCAFEBABE);
    EXPECT_EQ(ram.ReadLong(bit(0x10C)), 0xCAFEBABEu);
    EXPECT_TRUE(ram.Write(bit(0x108, 3), 1, 7)); // any non-zero value writes 1
    EXPECT_EQ(ram.ReadBit(bit(0x108, 3)), 1u);
    EXPECT_FALSE(ram.Write(bit(0x108), 4, 7));
}

TEST_F(RamImageTest, ConnectedWritesGoToTheController)
{
    RecordingWriter writer;
    ram.Connect(&writer);
    ram.WriteByte(bit(0x103), 0x1FF);
    ram.WriteBit(bit(0x105, 6), 1);
    EXPECT_EQ(qx::test::errorOf([&] { ram.WriteLong(bit(0x10E), 1); }), std::string("Zápis longu mimo RAM:010E"_w));
    ram.Disconnect();

    ASSERT_EQ(writer.writes.size(), 2u);
    EXPECT_EQ(writer.writes[0].kind, TRamWrite::Kind::Byte);
    EXPECT_EQ(writer.writes[0].value, 0xFFu);
    EXPECT_EQ(writer.writes[0].offset(), 3);
    EXPECT_EQ(writer.writes[0].dataStart, 0x100);
    EXPECT_EQ(writer.writes[1].kind, TRamWrite::Kind::Bit);
    EXPECT_EQ(writer.writes[1].bitAddress, bit(0x105, 6));
    EXPECT_EQ(ram.ReadByte(bit(0x103)), 0x44u); // the image is left as it was
}

TEST_F(RamImageTest, HandOverWaitsUntilTheImageIsTaken)
{
    ram.BackBuffer().assign(16, 0xAA);
    EXPECT_TRUE(ram.Publish());
    EXPECT_TRUE(ram.HasNewData());
    EXPECT_EQ(ram.ReadByte(bit(0x100)), 0xAAu);
    ram.BackBuffer().assign(16, 0xBB);
    EXPECT_FALSE(ram.Publish()); // the display has not taken the last image
    EXPECT_EQ(ram.ReadByte(bit(0x100)), 0xAAu);
    ram.ClearNewData();
    EXPECT_TRUE(ram.Publish());
    EXPECT_EQ(ram.ReadByte(bit(0x100)), 0xBBu);
}

// The worker fills whole images of one repeated byte; the display must never
// see a long mixed from two images.
TEST_F(RamImageTest, DisplayNeverReadsAnImageBeingFilled)
{
    ram.Reset(0x100, 16);
    std::atomic<bool> done { false };
    std::thread worker([&] {
        for (int round = 0; round < 3000; ++round) {
            auto& back = ram.BackBuffer();
            for (auto& b : back)
                b = uint8_t(round);
            ram.Publish();
        }
        done = true;
    });
    int torn = 0;
    while (!done) {
        const uint32_t v = ram.ReadLong(bit(0x104));
        if ((v & 0xFF) * 0x01010101u != v)
            ++torn;
        ram.ClearNewData();
    }
    worker.join();
    EXPECT_EQ(torn, 0);
}
