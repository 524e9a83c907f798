// The controller contract against values typed from the controller's
// documentation. The compiler, the link and the simulated controller all
// take their constants from the contract, so a wrong value there would pass
// every round trip between them; these tables are what catches it.

#include "ControllerMemory.h"
#include "ControllerServices.h"
#include "LittleEndian.h"
#include "TControlSlot.h"
#include "TRamArea.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qx;
using Bytes = std::vector<uint8_t>;

// Each section's end() is base + length: Code 0xFE0002 + 65278 (0xFEFE) = 0xFEFF00, where Vectors
// begins, and Data 0x600 + 2816 (0xB00) = 0x1100.
TEST(Contract, SectionsOfTheMemoryImage)
{
    const struct {
        const layout::Section& section;
        const char* name;
        uint32_t base;
        uint32_t length;
    } cases[] = {
        { layout::kCode, "Code", 0xFE0002, 65278 },
        { layout::kVectors, "Vectors", 0xFEFF00, 256 },
        { layout::kInit, "Init", 0xFF0000, 0x4000 },
        { layout::kConst, "Const", 0xFF4000, 0x3400 },
        { layout::kData, "Data", 0x000600, 2816 },
        { layout::kDesc, "Desc", 0xFF7F00, 256 },
        { layout::kRam, "RAM", 0x000100, 0x1800 },
    };
    // The typed sections abut one another: Vectors ends at Init, Init + 0x4000 = 0xFF4000 is
    // Const, Const + 0x3400 = 0xFF7400 is kInitialData, and Desc + 256 = 0xFF8000 is
    // kFirmwareBase.
    for (const auto& c : cases) {
        EXPECT_EQ(c.section.name, c.name);
        EXPECT_EQ(c.section.base, c.base) << c.name;
        EXPECT_EQ(c.section.length, c.length) << c.name;
    }
    EXPECT_EQ(layout::kCode.end(), 0xFEFF00u);
    EXPECT_EQ(layout::kData.end(), 0x001100u);

    // Flash: code flash bank FE, data flash FF0000..FF7FFF; the initial data
    // of RAM right after the constants; flash addressed by 16 bits.
    EXPECT_EQ(layout::kCodeFlashBase, 0xFE0000u);
    EXPECT_EQ(layout::kCodeFlashSize, 0x10000u);
    EXPECT_EQ(layout::kDataFlashBase, 0xFF0000u);
    EXPECT_EQ(layout::kDataFlashSize, 0x8000u);
    EXPECT_EQ(layout::kInitialData, 0xFF7400u);
    EXPECT_EQ(layout::kDataTop, 256);
    EXPECT_EQ(layout::kFirmwareBase, 0xFF8000u);
    // Flash addresses keep the low 16 bits of the full address: 0xFF7FC4 gives 0x7FC4.
    EXPECT_EQ(layout::flashAddress(0xFF7FC4), 0x7FC4);
    EXPECT_EQ(layout::flashAddress(0xFE0002), 0x0002);
}

TEST(Contract, DescriptorBlockAndProcessImage)
{
    // Entry points lie 4 bytes apart from 0xFF7F00; kZero and kIdentification share 0xFF7FC0, and
    // 64 identification bytes from there reach the end of Desc at 0xFF8000, covering the name and
    // checksum fields. The process image widths match the counts: 0x1008 - 0x1000 = 8 bytes hold
    // 64 digital bits, and 0x1030 - 0x1010 = 32 bytes hold 16 two-byte analog values.
    const std::pair<uint32_t, uint32_t> addresses[] = {
        { desc::kInitEntry, 0xFF7F00 },  { desc::kCodeEntry, 0xFF7F04 },   { desc::kNostepEntry, 0xFF7F08 },
        { desc::kConstEnd, 0xFF7F0C },   { desc::kDo1msEntry, 0xFF7F10 },  { desc::kZero, 0xFF7FC0 },
        { desc::kName, 0xFF7FC4 },       { desc::kCrcCodeFirstHalf, 0xFF7FF4 }, { desc::kCrcCode, 0xFF7FF6 },
        { desc::kCrcInit, 0xFF7FF8 },    { desc::kCrcConst, 0xFF7FFA },    { desc::kByteSum, 0xFF7FFC },
        { desc::kIdentification, 0xFF7FC0 },
        { process::kDigitalIn, 0x1000 }, { process::kDigitalOut, 0x1008 }, { process::kAnalogIn, 0x1010 },
        { process::kAnalogOut, 0x1030 }, { process::kEnd, 0x1050 },
    };
    // On a mismatch the typed value is printed in hex, so the failing row can be found in the
    // table.
    for (const auto& [actual, typed] : addresses)
        EXPECT_EQ(actual, typed) << std::hex << typed;
    EXPECT_EQ(desc::kNameLength, 38u);
    EXPECT_EQ(desc::kIdentificationSize, 64);
    EXPECT_EQ(desc::kProjectIdSize, 40);
    EXPECT_EQ(desc::kErasedEntry, 0xFFFFFFFFu);
    EXPECT_EQ(process::kDigitalCount, 64);
    EXPECT_EQ(process::kAnalogCount, 16);
}

TEST(Contract, AreasServicesCommandsAndStatus)
{
    // The table mixes constants of several kinds, so a failure reports the row index.
    // control::kSize 96 is kSlots 8 times kSlotSize 12, and area::kIdTextSize equals
    // desc::kIdentificationSize.
    const std::pair<int, int> codes[] = {
        { area::kCommand, 8 },       { area::kRam, 9 },          { area::kCodeFlash, 10 },
        { area::kDataFlash, 11 },    { area::kConfig, 12 },      { area::kControl, 13 },
        { area::kIdText, 14 },       { area::kRamAnd, 16 },      { area::kRamOr, 17 },
        { area::kIdTextSize, 64 },   { area::kCommandSize, 4 },
        { service::kFcSendData, 0x63 }, { service::kFcRequestData, 0x6C }, { service::kFcDataReply, 0x08 },
        { service::kFcUserError, 0x01 }, { service::kFcStatusOk, 0x00 },
        { service::kRead, 0x0B },    { service::kWrite, 0x0C },  { service::kWriteRead, 0x0D },
        { int(service::kMaxRead), 246 }, { int(service::kMaxWrite), 241 },
        { int(service::kMaxWriteReadWrite), 237 }, { int(service::kDoubleWriteLimit), 234 },
        { service::kAnyAddressee, 126 },
        { cmd::kReset, 1 },          { cmd::kWait, 2 },          { cmd::kRun, 3 },
        { cmd::kStep, 4 },           { cmd::kEraseData, 9 },     { cmd::kEraseCode, 10 },
        { cmd::kSeedOnly, 255 },
        { status::kAddress, 4 },     { status::kSize, 10 },      { int(status::kState), 1 },
        { int(status::kResult), 2 }, { int(status::kLoopCounter), 4 }, { int(status::kPeriodUs), 8 },
        { int(ControllerState::Stop), 0 }, { int(ControllerState::Wait), 2 }, { int(ControllerState::Run), 3 },
        { control::kSlots, 8 },      { control::kSlotSize, 12 }, { control::kSize, 96 },
    };
    for (std::size_t i = 0; i < std::size(codes); ++i)
        EXPECT_EQ(codes[i].first, codes[i].second) << "row " << i;
    // Only the two flash areas, 10 and 11, count as flash; their neighbours 9 and 12 are checked
    // on either side.
    EXPECT_TRUE(area::isFlash(10));
    EXPECT_TRUE(area::isFlash(11));
    EXPECT_FALSE(area::isFlash(9));
    EXPECT_FALSE(area::isFlash(12));
}

TEST(Contract, ControlSlotLayout)
{
    // passes 1, value 0x12345678, word address 0x0604, mask 0xFF00.
    const TControlSlot slot { 1, 0x12345678, 0x0604, 0xFF00 };
    // Twelve bytes, each field little-endian: passes in 4 bytes (01 00 00 00), value in 4, word
    // address in 2 (04 06), mask in 2 (00 FF).
    const Bytes typed = { 0x01, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12, 0x04, 0x06, 0x00, 0xFF };
    const auto bytes = slot.encode();
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), typed);
    EXPECT_EQ(TControlSlot::decode(bytes), slot);

    // Slot 7 is the last 12 bytes of the block; the others stay untouched.
    TControlBlock block {};
    slot.storeIn(block, 7);
    // Slot 7 begins at 7 * 12 = 84 and ends at 96, the block size.
    EXPECT_EQ(Bytes(block.begin() + 84, block.end()), typed);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 84), Bytes(84, 0));
    EXPECT_EQ(TControlSlot::in(block, 7), slot);
    // Reading a zeroed slot gives a default TControlSlot, so a default slot must have every field
    // zero.
    EXPECT_EQ(TControlSlot::in(block, 6), TControlSlot {});
}

TEST(Contract, RamAreaHoldsWholeValuesOnly)
{
    // A value fits only if all of its width bytes lie in 0x600..0x10FF: 0x10FF is allowed at width
    // 1, but at width 2 its second byte would be 0x1100.
    const TRamArea ram; // the data section, 0x600..0x10FF
    const struct {
        int64_t byte;
        int width;
        bool holds;
    } cases[] = {
        { 0x600, 1, true },  { 0x5FF, 1, false }, { 0x5FF, 2, false }, { 0x10FF, 1, true },
        { 0x10FF, 2, false }, { 0x10FE, 2, true }, { 0x10FE, 4, false }, { 0x10FC, 4, true },
        { 0x1100, 1, false }, { -1, 1, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ram.holds(c.byte, c.width), c.holds) << std::hex << c.byte << " width " << c.width;
    // offsetOf subtracts the base 0x600: 0x10FC - 0x600 = 0xAFC.
    EXPECT_EQ(ram.offsetOf(0x604), 4);
    EXPECT_EQ(ram.offsetOf(0x10FC), 0xAFC);
}

TEST(Contract, LittleEndianPacking)
{
    uint8_t b[4] = {};
    // The low byte is stored first; get16 at b + 2 then reads 0x59, 0x48 as 0x4859.
    le::put32(b, 0x48590711);
    EXPECT_EQ(Bytes(b, b + 4), Bytes({ 0x11, 0x07, 0x59, 0x48 }));
    EXPECT_EQ(le::get32(b), 0x48590711u);
    EXPECT_EQ(le::get16(b + 2), 0x4859);
    // put16 at b + 1 overwrites bytes 1 and 2 only; bytes 0 and 3 keep 0x11 and 0x48.
    le::put16(b + 1, 0xBEEF);
    EXPECT_EQ(Bytes(b, b + 4), Bytes({ 0x11, 0xEF, 0xBE, 0x48 }));
}
