#include "AssemblerForms.h"
#include "Disassembler.h"

#include <gtest/gtest.h>

using namespace qx::cpu;

namespace {

constexpr uint32_t kAt = kFormAddress;

} // namespace

TEST(DisassemblerTest, EveryAssemblerForm)
{
    for (const FormText& f : kAssemblerForms) {
        SCOPED_TRACE(f.hex);
        const std::vector<uint8_t> bytes = bytesOf(f.hex);
        const ImageBytes image(kAt, bytes);
        const DisasmLine line = Disassembler::line(image, kAt);
        EXPECT_TRUE(line.known);
        EXPECT_EQ(line.text, f.text);
        EXPECT_EQ(line.bytes, bytes); // the instruction is exactly these bytes
    }
}

TEST(DisassemblerTest, UnknownBytesAreShownAsData)
{
    const std::vector<uint8_t> bytes = { 0x6C, 0x10, 0x0D, 0x70, 0x81 };
    const ImageBytes image(kAt, bytes);
    const std::vector<DisasmLine> lines = Disassembler::range(image, kAt, kAt + bytes.size());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "db 0x6C,0x10");
    EXPECT_FALSE(lines[0].known);
    EXPECT_EQ(lines[1].text, "db 0x0D");
    EXPECT_EQ(lines[2].text, "db 0x70,0x81");
}

TEST(DisassemblerTest, RangeFollowsTheDirectPage)
{
    const std::vector<uint8_t> bytes = bytesOf("40 45 D3 6F 14 40 45 42 20 6F 14 41 45 71 9F 00 06");
    const ImageBytes image(kAt, bytes);
    std::vector<std::string> texts;
    for (const DisasmLine& l : Disassembler::range(image, kAt, kAt + bytes.size()))
        texts.push_back(l.text);
    const std::vector<std::string> expected = { "mov a,[dpr:0x45]", "movn a,#0x03", "mov dpr,a", "mov a,[0x0345]",
                                                "mov a,#0x20", "mov dpr,a", "mov [0x2045],a", "movl xwa,[0x0600]" };
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(Disassembler::format(Disassembler::line(image, kAt + 13)),
              "FE001D  71 9F 00 06          movl xwa,[0x0600]");
}
