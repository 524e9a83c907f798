#include "Bus.h"

#include <gtest/gtest.h>

using namespace qx::cpu;

TEST(BusTest, ControllerMapHasTheDownloadedSections)
{
    Bus bus;
    struct Probe {
        uint32_t address;
        const char* region;
    } probes[] = {
        { 0x000040, "I/O" }, { 0x000180, "RAM" }, { 0x000600, "RAM" }, { 0x0010FF, "RAM" },
        { 0x004000, "Const mirror" }, { 0x007FFF, "Const mirror" }, { 0xFE0002, "Code" },
        { 0xFEFF00, "Vectors" }, { 0xFF0000, "Init" }, { 0xFF4000, "Const" },
        { 0xFF7400, "Initial data" }, { 0xFF7F00, "Desc" },
    };
    for (const Probe& p : probes) {
        const MemoryRegion* r = bus.regionAt(p.address);
        ASSERT_NE(r, nullptr) << std::hex << p.address;
        EXPECT_EQ(r->name, p.region) << std::hex << p.address;
    }
    EXPECT_EQ(bus.regionAt(0x020000), nullptr);
}

TEST(BusTest, LittleEndianWordsAndLongsAcrossPages)
{
    Bus bus;
    bus.write32(0x0006FE, 0x11223344); // crosses a 256-byte page
    EXPECT_EQ(bus.read8(0x0006FE), 0x44);
    EXPECT_EQ(bus.read8(0x000701), 0x11);
    EXPECT_EQ(bus.read16(0x0006FF), 0x2233);
    EXPECT_EQ(bus.read32(0x0006FE), 0x11223344u);
}

TEST(BusTest, ConstMirrorReadsFlashAndRefusesWrites)
{
    Bus bus;
    EXPECT_EQ(bus.read8(0xFF4000), 0xFF); // erased flash
    bus.load(0xFF4010, { 0x34, 0x12 });
    bus.load(0xFF7FFE, { 0xCD, 0xAB });
    EXPECT_EQ(bus.read16(0x004010), 0x1234);
    EXPECT_EQ(bus.read16(0x007FFE), 0xABCD);
    EXPECT_THROW(bus.write8(0x004010, 0), BusFault);
    EXPECT_THROW(bus.write8(0xFF4010, 0), BusFault);
    EXPECT_THROW(bus.load(0x004010, { 0 }), BusFault);
    EXPECT_EQ(bus.read16(0xFF4010), 0x1234); // nothing written
}

TEST(BusTest, FaultsNameTheAddressAndRegion)
{
    Bus bus;
    try {
        bus.read8(0x123456);
        FAIL();
    } catch (const BusFault& f) {
        EXPECT_STREQ(f.what(), "Read of unmapped address 0x123456");
        EXPECT_EQ(f.address(), 0x123456u);
    }
    try {
        bus.write16(0xFF73FF, 0);
        FAIL();
    } catch (const BusFault& f) {
        EXPECT_STREQ(f.what(), "Write to read-only Const at 0xFF73FF");
    }
    EXPECT_EQ(bus.peek(0x123456), 0xFF);
}

TEST(BusTest, IoHandlerSeesIoAccessesOnly)
{
    struct Recorder : IoHandler {
        uint32_t lastWrite = 0;
        uint8_t ioRead(uint32_t address, uint8_t stored) override { return uint8_t(address == 0x20 ? 0x5A : stored); }
        void ioWrite(uint32_t address, uint8_t value) override { lastWrite = (address << 8) | value; }
    } io;
    Bus bus;
    bus.setIoHandler(&io);
    EXPECT_EQ(bus.read8(0x20), 0x5A);
    bus.write8(0x21, 0x77);
    EXPECT_EQ(io.lastWrite, 0x2177u);
    EXPECT_EQ(bus.read8(0x21), 0x77);
    bus.write8(0x000600, 0x99); // RAM: not the handler's
    EXPECT_EQ(io.lastWrite, 0x2177u);
}

TEST(BusTest, OverlappingMapIsRefused)
{
    EXPECT_THROW(Bus({ { "a", 0x100, 0x100, RegionKind::Ram, 0 }, { "b", 0x1FF, 0x10, RegionKind::Ram, 0 } }),
                 std::invalid_argument);
    EXPECT_THROW(Bus({ { "m", 0x4000, 0x100, RegionKind::Mirror, 0x8000 } }), std::invalid_argument);
}

TEST(BusTest, BlocksLieInsideOneRegion)
{
    Bus bus;
    uint8_t* data = bus.block(0x000600, 0xB00);
    ASSERT_NE(data, nullptr);
    data[0x12] = 0x5A;
    EXPECT_EQ(bus.read8(0x000612), 0x5A); // the block is the storage the program sees
    bus.write8(0x0010FF, 0xA5);
    EXPECT_EQ(data[0xAFF], 0xA5);
    EXPECT_EQ(bus.block(0x001800, 0x101), nullptr); // runs past the RAM
    EXPECT_EQ(bus.block(0x004000, 4), nullptr);     // the mirror
    EXPECT_EQ(bus.block(0x002000, 1), nullptr);     // unmapped
    EXPECT_NE(bus.block(0xFF0000, 0x4000), nullptr);
}
