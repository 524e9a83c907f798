// Programs hand-assembled from the F2MC-16LX opcode map, run in the core.

#include "AssemblerForms.h"
#include "Cpu.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qx::cpu;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kCode = 0xFF0000;   // programs run from the Init flash
constexpr uint32_t kReturn = 0xFF3FF0; // return address of the call frame; never executed
constexpr uint16_t kFlagsChecked = kFlagN | kFlagZ | kFlagV | kFlagC | kFlagT;

class CpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cpu.regs().ssp = uint16_t(kControllerStackTop);
        bus.write16(0x000600, 0xBEEF);
        bus.write8(0x000602, 0x01);
        bus.write8(0x000610, 0x5A);
        bus.write8(0x000611, 0x6B);
        bus.write8(0x000040, 0x77);
        bus.load(0xFF0610, { 0xA5 });
        bus.load(0xFF4010, { 0xC3 });
    }

    // Runs code followed by RETP as a far call from kReturn.
    void run(Bytes code)
    {
        code.push_back(0x66);
        bus.load(kCode, code);
        cpu.enterCall(kCode, kReturn);
        const Cpu::RunResult result = cpu.runUntil(kReturn, 100000);
        ASSERT_EQ(result, Cpu::RunResult::Reached) << cpu.haltMessage();
    }

    uint16_t flags() const { return cpu.regs().ps & kFlagsChecked; }

    Bus bus;
    Cpu cpu { bus };
};

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A program, the accumulator and flags it leaves, and optionally one memory
// or register value it leaves.
struct ProgramCase {
    const char* what;
    Bytes code;
    uint32_t a;
    uint16_t flags;
    uint32_t checkAddress = 0; // 0: nothing to check; registers: bank address
    int checkWidth = 0;
    uint32_t checkValue = 0;
};

// Address of a register of bank 0 for the checks.
constexpr uint32_t R(int i) { return kRegisterBankBase + 8 + i; }
constexpr uint32_t RW(int i) { return kRegisterBankBase + 2 * i; }

} // namespace

class CpuProgramTest : public CpuTest {
protected:
    void check(const std::vector<ProgramCase>& cases)
    {
        for (const ProgramCase& c : cases) {
            SCOPED_TRACE(c.what);
            TearDown();
            bus.clear();
            cpu.reset();
            SetUp();
            run(c.code);
            EXPECT_EQ(cpu.regs().a, c.a) << std::hex << cpu.regs().a;
            EXPECT_EQ(flags(), c.flags) << std::hex << flags();
            if (c.checkAddress) {
                const uint32_t v = c.checkWidth == 8 ? bus.peek(c.checkAddress)
                    : c.checkWidth == 16                ? bus.peek16(c.checkAddress)
                                                        : bus.peek32(c.checkAddress);
                EXPECT_EQ(v, c.checkValue) << std::hex << v;
            }
        }
    }
};

TEST_F(CpuTest, RegisterBanksFollowRp)
{
    run({ 0x0A, 0x02,             // mov rp,#2
          0xA9, 0x34, 0x12,       // movw rw1,#0x1234
          0xA0, 0x56,             // mov r0,#0x56
          0x4B, 0x78, 0x56, 0x34, 0x12, 0x71, 0xA6, // movl xwa,#0x12345678; movl rl3,xwa
          0x0A, 0x03,             // mov rp,#3
          0xA9, 0xCD, 0xAB });    // movw rw1,#0xABCD
    EXPECT_EQ(bus.peek16(0x0001A2), 0x1234);
    EXPECT_EQ(bus.peek(0x0001A8), 0x56);       // R0 is the low byte of RW4
    EXPECT_EQ(bus.peek32(0x0001AC), 0x12345678u); // RL3 is RW6:RW7
    EXPECT_EQ(bus.peek16(0x0001B2), 0xABCD);
    EXPECT_EQ(cpu.regs().rp(), 3);
    EXPECT_EQ(cpu.rw(1), 0xABCD);
    cpu.regs().setRp(2);
    EXPECT_EQ(cpu.rw(4), 0x0056);
    EXPECT_EQ(cpu.rl(3), 0x12345678u);
}

TEST_F(CpuProgramTest, ByteAndWordLoadsMoveAlToAh)
{
    const Bytes a1234 = { 0x4A, 0x34, 0x12 }; // movw wa,#0x1234
    check({
        { "mov a,#imm8", cat({ a1234, { 0x42, 0x80 } }), 0x12340080, kFlagN },
        { "movx a,#imm8 sign-extends", cat({ a1234, { 0x43, 0x80 } }), 0x1234FF80, kFlagN },
        { "movn a,#5", cat({ a1234, { 0xD5 } }), 0x12340005, 0 },
        { "mov a,r0", cat({ { 0xA0, 0x9A }, a1234, { 0x80 } }), 0x1234009A, kFlagN },
        { "movw wa,[addr]", cat({ a1234, { 0x5A, 0x00, 0x06 } }), 0x1234BEEF, kFlagN },
        { "movw wa,@rw0+disp8", cat({ { 0xA8, 0xFE, 0x05 }, a1234, { 0xB8, 0x02 } }), 0x1234BEEF, kFlagN },
        { "mov a,dtb", cat({ a1234, { 0x6F, 0x00 } }), 0x12340000, kFlagZ },
        { "movw wa,sp", cat({ a1234, { 0x46 } }), 0x123405FC, 0 },
        { "movl xwa,#imm32 replaces A", cat({ a1234, { 0x4B, 0x78, 0x56, 0x34, 0x12 } }), 0x12345678, 0 },
        { "mov a,@a keeps AH", { 0x4A, 0x11, 0x11, 0x4A, 0x00, 0x06, 0x6F, 0x05 }, 0x111100EF, kFlagN },
        { "movw wa,@a keeps AH", { 0x4A, 0x11, 0x11, 0x4A, 0x00, 0x06, 0x6F, 0x0D }, 0x1111BEEF, kFlagN },
        { "movx a,@a keeps AH", { 0x4A, 0x11, 0x11, 0x4A, 0x00, 0x06, 0x6F, 0x16 }, 0x1111FFEF, kFlagN },
        { "popw a moves AL to AH", { 0x4A, 0x22, 0x22, 0x4C, 0x4A, 0x33, 0x33, 0x5C }, 0x33332222, 0 },
        { "popw ah", { 0x4A, 0x22, 0x22, 0x4C, 0x4A, 0x33, 0x33, 0x5D }, 0x22223333, 0 },
        { "movb a,[bit] set gives 0xFF", cat({ a1234, { 0x6C, 0x18, 0x02, 0x06 } }), 0x123400FF, kFlagN },
        { "movb a,[bit] clear gives 0", cat({ a1234, { 0x6C, 0x19, 0x02, 0x06 } }), 0x12340000, kFlagZ },
    });
}

TEST_F(CpuProgramTest, AddressingModesUseTheirBankRegisters)
{
    const Bytes dtbFF = { 0x42, 0xFF, 0x6F, 0x10 }; // mov a,#0xFF; mov dtb,a
    const Bytes adbFF = { 0x42, 0xFF, 0x6F, 0x11 }; // mov a,#0xFF; mov adb,a
    check({
        { "addr16 in bank 00", { 0x52, 0x10, 0x06 }, 0x0000005A, 0 },
        { "addr16 in the DTB bank", cat({ dtbFF, { 0x52, 0x10, 0x06 } }), 0x00FF00A5, kFlagN },
        { "bank 00 0x4010 reads the constants", { 0x52, 0x10, 0x40 }, 0x000000C3, kFlagN },
        { "I/O ignores DTB", cat({ dtbFF, { 0x50, 0x40 } }), 0x00FF0077, 0 },
        { "direct page", { 0xD6, 0x6F, 0x14, 0x40, 0x10 }, 0x0006005A, 0 },
        { "direct page in the DTB bank", cat({ dtbFF, { 0xD6, 0x6F, 0x14, 0x40, 0x10 } }), 0x000600A5, kFlagN },
        { "@rw0 uses DTB", cat({ dtbFF, { 0xA8, 0x10, 0x06, 0x72, 0x88 } }), 0x00FF00A5, kFlagN },
        { "@rw2 uses ADB", cat({ adbFF, { 0xAA, 0x10, 0x06, 0x72, 0x8A } }), 0x00FF00A5, kFlagN },
        { "@rw2 ignores DTB", cat({ dtbFF, { 0xAA, 0x10, 0x06, 0x72, 0x8A } }), 0x00FF005A, 0 },
        { "@rw3 uses the stack bank", cat({ dtbFF, { 0xAB, 0x10, 0x06, 0x72, 0x8B } }), 0x00FF005A, 0 },
        { "@rw1+ steps by the operand size", { 0xA9, 0x10, 0x06, 0x72, 0x8D, 0x72, 0x8D }, 0x005A006B, 0, RW(1), 16, 0x0612 },
        { "@rw1+disp8 with a negative displacement", { 0xA9, 0x12, 0x06, 0x72, 0x91, 0xFE }, 0x0000005A, 0 },
        { "@rl0+disp8 is a 24-bit pointer", { 0x4B, 0x00, 0x06, 0xFF, 0x00, 0x71, 0xA0, 0x6F, 0x40, 0x10 }, 0x060000A5, kFlagN },
        { "ADB prefix applies to one instruction",
          cat({ adbFF, { 0x06, 0x52, 0x10, 0x06, 0x52, 0x10, 0x06 } }), 0x00A5005A, 0 },
        { "DTB prefix on @rw2", cat({ dtbFF, { 0xAA, 0x10, 0x06, 0x05, 0x72, 0x8A } }), 0x00FF00A5, kFlagN },
    });
}

TEST_F(CpuProgramTest, ArithmeticResultsAndFlags)
{
    check({
        { "add a,#imm clears bits 8..15 of AL", { 0x4B, 0x34, 0x12, 0, 0, 0x30, 0x01 }, 0x35, 0 },
        { "add a,#imm carry to zero", { 0x4B, 0xFF, 0, 0, 0, 0x30, 0x01 }, 0, kFlagZ | kFlagC },
        { "and a,#imm keeps bits 8..15", { 0x4B, 0x34, 0x12, 0, 0, 0x34, 0x0F }, 0x1204, 0 },
        { "or a,#imm negative", { 0x4B, 0x00, 0x12, 0, 0, 0x35, 0x80 }, 0x1280, kFlagN },
        { "xor a,#imm zero", { 0x4B, 0xFF, 0, 0, 0, 0x36, 0xFF }, 0, kFlagZ },
        { "not a", { 0x4B, 0x0F, 0x12, 0, 0, 0x37 }, 0x12F0, kFlagN },
        { "neg a borrows", { 0x4B, 0x01, 0x12, 0, 0, 0x03 }, 0xFF, kFlagN | kFlagC },
        { "addw wa,#imm overflow", { 0x4B, 0xFF, 0x7F, 0, 0, 0x38, 0x01, 0x00 }, 0x8000, kFlagN | kFlagV },
        { "subw wa,#imm borrow", { 0x4B, 0, 0, 0, 0, 0x39, 0x01, 0x00 }, 0xFFFF, kFlagN | kFlagC },
        { "addw wa is AH + AL", { 0x4B, 0x02, 0, 0x01, 0, 0x28 }, 0x00010003, 0 },
        { "subw wa is AH - AL", { 0x4B, 0x02, 0, 0x05, 0, 0x29 }, 0x00050003, 0 },
        { "cmp a compares AH with AL", { 0x4B, 0x05, 0, 0x03, 0, 0x23 }, 0x00030005, kFlagN | kFlagC },
        { "cmpw wa,#imm equal", { 0x4B, 0x05, 0, 0, 0, 0x3B, 0x05, 0x00 }, 0x05, kFlagZ },
        { "addc a,r0 adds the carry", { 0xA0, 0x10, 0x4B, 0x01, 0, 0, 0, 0x25, 0x01, 0x74, 0x40 }, 0x12, 0 },
        { "subc a is AH - AL - C", { 0x4B, 0x01, 0, 0x05, 0, 0x25, 0x01, 0x32 }, 0x00050003, 0 },
        { "addl carry to zero", { 0x4B, 0xFF, 0xFF, 0xFF, 0xFF, 0x18, 0x01, 0, 0, 0 }, 0, kFlagZ | kFlagC },
        { "subl overflow", { 0x4B, 0, 0, 0, 0x80, 0x19, 0x01, 0, 0, 0 }, 0x7FFFFFFF, kFlagV },
        { "cmpl less", { 0x4B, 0, 0, 0, 0, 0x1B, 0x01, 0, 0, 0 }, 0, kFlagN | kFlagC },
        { "adddc decimal", { 0x4B, 0x05, 0, 0x07, 0, 0x24, 0xFE, 0x02 }, 0x00070012, 0 },
        { "adddc decimal carry", { 0x4B, 0x55, 0, 0x55, 0, 0x24, 0xFE, 0x02 }, 0x00550010, kFlagC },
        { "subdc decimal", { 0x4B, 0x05, 0, 0x12, 0, 0x24, 0xFE, 0x12 }, 0x00120007, 0 },
        { "add [addr],a", { 0x4B, 0x11, 0, 0, 0, 0x75, 0x1F, 0x00, 0x06 }, 0x11, kFlagZ | kFlagC, 0x600, 8, 0x00 },
        { "incw [addr] keeps C", { 0x25, 0x01, 0x73, 0x5F, 0x00, 0x06 }, 0, kFlagN | kFlagC, 0x600, 16, 0xBEF0 },
        { "decl [addr]", { 0x71, 0x7F, 0x00, 0x06 }, 0, 0, 0x600, 32, 0x0001BEEE },
        { "inc r0 overflows", { 0xA0, 0x7F, 0x72, 0x40 }, 0, kFlagN | kFlagV, R(0), 8, 0x80 },
        { "negw rw0", { 0xA8, 0x01, 0x00, 0x77, 0x60 }, 0, kFlagN | kFlagC, RW(0), 16, 0xFFFF },
        { "notw [addr]", { 0x77, 0xFF, 0x00, 0x06 }, 0, 0, 0x600, 16, 0x4110 },
        { "xch a,[addr]", { 0x4B, 0x11, 0x22, 0, 0, 0x72, 0xFF, 0x00, 0x06 }, 0xEF, 0, 0x600, 8, 0x11 },
        { "xchw wa,rw0", { 0xA8, 0x34, 0x12, 0x4B, 0x78, 0x56, 0, 0, 0x73, 0xE0 }, 0x1234, 0, RW(0), 16, 0x5678 },
        { "mov [addr],#imm8 leaves flags", { 0x4B, 0, 0, 0, 0, 0x71, 0xDF, 0x00, 0x06, 0x80 }, 0, kFlagZ, 0x600, 8, 0x80 },
        { "movw [addr],rw1", { 0xA9, 0x00, 0x80, 0x7D, 0x3F, 0x00, 0x06 }, 0, kFlagN, 0x600, 16, 0x8000 },
        { "mov r2,r1", { 0xA1, 0x00, 0xA2, 0x99, 0x7A, 0x41 }, 0, kFlagZ, R(2), 8, 0x00 },
    });
}

TEST_F(CpuProgramTest, MultiplyAndDivide)
{
    check({
        { "mulu a is AH x AL", { 0x4B, 0x20, 0, 0x10, 0, 0x27 }, 0x00100200, 0 },
        { "muluw wa is AH x AL", { 0x4B, 0, 0x10, 0, 0x10, 0x2F }, 0x01000000, 0 },
        { "mul a signed", { 0x4B, 0xFE, 0, 0x03, 0, 0x6F, 0x78 }, 0x0003FFFA, 0 },
        { "mulu a,r0", { 0xA0, 0x03, 0x4B, 0x50, 0, 0x77, 0, 0x78, 0x00 }, 0x007700F0, 0 },
        { "mul a,r0 signed", { 0xA0, 0x03, 0x4B, 0xFE, 0, 0, 0, 0x78, 0x40 }, 0x0000FFFA, 0 },
        { "mulw wa,rw0 signed", { 0xA8, 0x03, 0, 0x4B, 0xFE, 0xFF, 0, 0, 0x78, 0x60 }, 0xFFFFFFFA, 0 },
        { "divu a,r0 remainder to r0", { 0xA0, 0x07, 0x4B, 0x64, 0, 0, 0, 0x78, 0x80 }, 0x0E, 0, R(0), 8, 2 },
        { "divuw wa,rw0", { 0xA8, 0x07, 0, 0x4B, 0xA0, 0x86, 0x01, 0, 0x78, 0xA0 }, 0x000137CD, 0, RW(0), 16, 5 },
        { "divuw wa,[addr] remainder to memory", { 0x4B, 0x01, 0, 0x01, 0, 0x78, 0xBF, 0x00, 0x06 }, 0x00010001, 0, 0x600, 16, 0x4112 },
        { "divu overflow leaves both", { 0xA0, 0x01, 0x4B, 0, 0x10, 0, 0, 0x78, 0x80 }, 0x1000, kFlagV, R(0), 8, 1 },
        { "divu by zero", { 0xA0, 0x00, 0x4B, 0x64, 0, 0, 0, 0x78, 0x80 }, 0x64, kFlagV | kFlagC },
        { "div a,r0 signed", { 0xA0, 0x07, 0x4B, 0x9C, 0xFF, 0, 0, 0x78, 0xC0 }, 0xF2, 0, R(0), 8, 0xFE },
        { "divw wa,rw0 signed", { 0xA8, 0x07, 0, 0x4B, 0x60, 0x79, 0xFE, 0xFF, 0x78, 0xE0 }, 0xFFFEC833, kFlagN, RW(0), 16, 0xFFFB },
        { "divu a is AH / AL", { 0x4B, 0x07, 0, 0x64, 0, 0x26 }, 0x0002000E, 0 },
        { "div a signed AH / AL", { 0x4B, 0x07, 0, 0x9C, 0xFF, 0x6F, 0x7A }, 0x00FE00F2, kFlagN },
    });
}

TEST_F(CpuProgramTest, ShiftsRotatesAndExtensions)
{
    check({
        { "lslw wa", { 0x4B, 0x01, 0x80, 0, 0, 0x0C }, 0x0002, kFlagC },
        { "asrw wa", { 0x4B, 0x03, 0x80, 0, 0, 0x0E }, 0xC001, kFlagN | kFlagC },
        { "asrw wa,r0 collects T", { 0xA0, 0x02, 0x4B, 0x07, 0, 0, 0, 0x6F, 0x0E }, 0x0001, kFlagC | kFlagT },
        { "lsrw wa,r0 by 0", { 0xA0, 0x00, 0x4B, 0x07, 0, 0, 0, 0x6F, 0x0F }, 0x0007, 0 },
        { "lsrl xwa,r0", { 0xA0, 0x04, 0x4B, 0, 0, 0, 0x80, 0x6F, 0x1F }, 0x08000000, 0 },
        { "lsll xwa,r0", { 0xA0, 0x01, 0x4B, 0, 0, 0, 0x80, 0x6F, 0x1C }, 0, kFlagZ | kFlagC },
        { "asr a,r0 keeps bits 8..15", { 0xA0, 0x01, 0x4B, 0x80, 0x12, 0x34, 0, 0x6F, 0x2E }, 0x003412C0, kFlagN },
        { "nrml xwa,r0", { 0x4B, 0, 0x01, 0, 0, 0x6F, 0x2D }, 0x80000000, 0, R(0), 8, 23 },
        { "rolc a", { 0x4B, 0x80, 0, 0, 0, 0x25, 0x01, 0x6F, 0x07 }, 0x01, kFlagC },
        { "rorc a", { 0x4B, 0x01, 0, 0, 0, 0x24, 0xFE, 0x6F, 0x17 }, 0x00, kFlagZ | kFlagC },
        { "rolc [addr]", { 0x24, 0xFE, 0x72, 0x1F, 0x00, 0x06 }, 0, kFlagN | kFlagC, 0x600, 8, 0xDE },
        { "ext", { 0x4B, 0x80, 0x12, 0x34, 0, 0x14 }, 0x0034FF80, kFlagN },
        { "zext", { 0x4B, 0x80, 0x12, 0x34, 0, 0x15 }, 0x00340080, 0 },
        { "extw", { 0x4B, 0, 0x80, 0x34, 0x12, 0x1C }, 0xFFFF8000, kFlagN },
        { "zextw", { 0x4B, 0, 0x80, 0x34, 0x12, 0x1D }, 0x00008000, 0 },
        { "swap", { 0x4B, 0x34, 0x12, 0, 0, 0x16 }, 0x3412, 0 },
        { "swapw", { 0x4B, 0x34, 0x12, 0x78, 0x56, 0x1E }, 0x12345678, 0 },
    });
}

TEST_F(CpuTest, ConditionalBranches)
{
    struct Case {
        uint8_t opcode;
        uint8_t ccr; // N Z V C T bits set before the branch
        bool taken;
    } cases[] = {
        { 0xF0, kFlagZ, true }, { 0xF0, 0, false }, { 0xF1, 0, true }, { 0xF1, kFlagZ, false },
        { 0xF2, kFlagC, true }, { 0xF3, kFlagC, false }, { 0xF4, kFlagN, true }, { 0xF5, kFlagN, false },
        { 0xF6, kFlagV, true }, { 0xF7, kFlagV, false }, { 0xF8, kFlagT, true }, { 0xF9, kFlagT, false },
        { 0xFA, kFlagN, true }, { 0xFA, kFlagN | kFlagV, false }, { 0xFB, kFlagV, false }, { 0xFB, kFlagN | kFlagV, true },
        { 0xFC, kFlagZ, true }, { 0xFC, 0, false }, { 0xFD, 0, true }, { 0xFD, kFlagN, false },
        { 0xFE, kFlagC, true }, { 0xFE, kFlagZ, true }, { 0xFE, 0, false }, { 0xFF, 0, true }, { 0xFF, kFlagC, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.opcode) << " ccr " << int(c.ccr));
        // mov a,#0; and ccr,#0xE0; or ccr,#flags; bcc +2; mov a,#1
        run({ 0x42, 0x00, 0x24, 0xE0, 0x25, c.ccr, c.opcode, 0x02, 0x42, 0x01 });
        EXPECT_EQ(cpu.regs().al(), c.taken ? 0 : 1);
    }
}

TEST_F(CpuTest, LoopsWithDecrementAndCompareBranches)
{
    run({ 0xA1, 0x0A,              // mov r1,#10
          0xA8, 0x00, 0x00,        // movw rw0,#0
          0x73, 0x40,              // loop: incw rw0
          0x74, 0xE1, 0xFB,        //       dbnz r1,loop
          0xD0,                    // mov a,#0
          0x30, 0x01,              // loop2: add a,#1
          0x2A, 0x05, 0xFB,        //        cbne a,#5,loop2
          0xA9, 0x00, 0x00,        // movw rw1,#0
          0x73, 0x41,              // loop3: incw rw1
          0x70, 0x41, 0x03, 0x00, 0xF9 }); //  cwbne rw1,#3,loop3
    EXPECT_EQ(cpu.rw(0), 10);
    EXPECT_EQ(cpu.r(1), 0);
    EXPECT_EQ(cpu.regs().al(), 5);
    EXPECT_EQ(cpu.rw(1), 3);
}

TEST_F(CpuTest, BitInstructions)
{
    bus.write8(0x000612, 0x00);
    run({ 0x6C, 0x7B, 0x12, 0x06,       // setb [0x0612:3]
          0x6C, 0x79, 0x12, 0x06,       // setb [0x0612:1]
          0x6C, 0x59, 0x12, 0x06,       // clrb [0x0612:1]
          0xA8, 0x00, 0x00,             // movw rw0,#0
          0x6C, 0xBB, 0x12, 0x06, 0x03, // bbs [0x0612:3],+3
          0xA8, 0x01, 0x00,             //   (skipped) movw rw0,#1
          0x6C, 0x99, 0x12, 0x06, 0x03, // bbc [0x0612:1],+3
          0xA8, 0x02, 0x00,             //   (skipped) movw rw0,#2
          0x6C, 0xFD, 0x12, 0x06, 0x03, // sbbs [0x0612:5],+3 (clear: not taken, then set)
          0xA9, 0x05, 0x00,             //   movw rw1,#5
          0x42, 0x01,                   // mov a,#1
          0x6C, 0x20, 0x40 });          // movb [0x0040:0],a (I/O)
    EXPECT_EQ(bus.peek(0x000612), 0x28);
    EXPECT_EQ(cpu.rw(0), 0);
    EXPECT_EQ(cpu.rw(1), 5);
    EXPECT_EQ(bus.peek(0x000040), 0x77); // bit 0 already set
    run({ 0xD6, 0x6F, 0x14, 0xD0, 0x6C, 0x8B, 0x12, 0x00 }); // dpr 6; mov a,#0; bbc [0x0612:3],+0 on a set bit: Z cleared
    EXPECT_FALSE(cpu.regs().flag(kFlagZ));
    run({ 0x42, 0x00, 0x6C, 0x22, 0x40 }); // mov a,#0; movb [0x0040:2],a
    EXPECT_EQ(bus.peek(0x000040), 0x73);
}

TEST_F(CpuTest, NccPrefixKeepsTheFlags)
{
    bus.write8(0x000612, 0x08);
    run({ 0xD0, 0x11, 0x6C, 0xBB, 0x12, 0x06, 0x00 }); // mov a,#0; ncc; bbs [0x0612:3],+0
    EXPECT_TRUE(cpu.regs().flag(kFlagZ));
    run({ 0xD0, 0x6C, 0xBB, 0x12, 0x06, 0x00 });       // without ncc the bit test clears Z
    EXPECT_FALSE(cpu.regs().flag(kFlagZ));
    run({ 0xD0, 0x11, 0x42, 0x05, 0x30, 0x01 });       // ncc covers only the next instruction
    EXPECT_FALSE(cpu.regs().flag(kFlagZ));
}

// Sequences the compiler writes for bit and narrow operands (see the encoding
// of mov, movw, movb, bbc and bbs) must leave the accumulator as they intend.
TEST_F(CpuTest, CompilerSequencesForBitsAndNarrowOperands)
{
    bus.write8(0x000612, 0x08);
    // mov a,[0x0612:3] as movn a,#1; ncc; bbs addr:3,+1; movn a,#0
    run({ 0x4A, 0x34, 0x12, 0xD1, 0x11, 0x6C, 0xBB, 0x12, 0x06, 0x01, 0xD0 });
    EXPECT_EQ(cpu.regs().a, 0x12340001u);
    run({ 0x4A, 0x34, 0x12, 0xD1, 0x11, 0x6C, 0xBA, 0x12, 0x06, 0x01, 0xD0 });
    EXPECT_EQ(cpu.regs().a, 0x00010000u);

    // movw rw1,[0x0612] of a byte item: xchw a,rw1; swapw; mov a,[addr]; xchw a,rw1
    run({ 0x4B, 0x22, 0x22, 0x11, 0x11, 0x73, 0xE1, 0x1E, 0x52, 0x12, 0x06, 0x73, 0xE1 });
    EXPECT_EQ(cpu.rw(1), 0x0008);
    EXPECT_EQ(cpu.regs().a, 0x11112222u);

    // bbs on a 16-bit item: pushw ah; movw a,[addr]; swapw; popw ah; bnz
    bus.write16(0x000620, 0x0100);
    run({ 0x4B, 0x22, 0x22, 0x11, 0x11, 0x4D, 0x5A, 0x20, 0x06, 0x1E, 0x5D, 0xF1, 0x02, 0x00, 0xD0 });
    EXPECT_EQ(cpu.regs().a, 0x11112222u); // branch taken over nop/movn, A untouched

    // movb a,<1>[32-bit item]: pushw a; movl a,[addr]; bz +2; mov a,#0xFF; popw ah
    bus.write32(0x000620, 0x00010000);
    run({ 0x4B, 0x22, 0x22, 0x11, 0x11, 0x4C, 0x71, 0x9F, 0x20, 0x06, 0xF0, 0x02, 0x42, 0xFF, 0x5D });
    EXPECT_EQ(cpu.regs().a, 0x222200FFu);

    // pushw a; pushw ah; movl a,[addr]; swapw; popw ah; popw a; bnz: popw a moves AL
    // to AH, so this order does not restore A (AH ends with the item's high word).
    run({ 0x4B, 0x22, 0x22, 0x11, 0x11, 0x4C, 0x4D, 0x71, 0x9F, 0x20, 0x06, 0x1E, 0x5D, 0x5C, 0xF1, 0x01, 0x00 });
    EXPECT_EQ(cpu.regs().a, 0x00012222u);
    EXPECT_FALSE(cpu.regs().flag(kFlagZ));
}

TEST_F(CpuTest, CallsJumpsAndReturns)
{
    // call 0x0020; jmpp 0xFF0030; ... 0x0020: movw rw0,#7; ret ... 0xFF0030: callp 0xFF0040 ...
    Bytes code(0x50, 0x00);
    const Bytes main = { 0x64, 0x20, 0x00, 0x63, 0x30, 0x00, 0xFF };
    const Bytes sub = { 0xA8, 0x07, 0x00, 0x67 };
    const Bytes far = { 0x65, 0x40, 0x00, 0xFF, 0x66 };
    const Bytes far2 = { 0xA9, 0x09, 0x00, 0x4A, 0x48, 0x00, 0x61 }; // movw rw1,#9; movw a,#0x48; jmp @a
    const Bytes tail = { 0xAA, 0x0B, 0x00, 0x66 };                  // 0x48: movw rw2,#11; retp
    std::copy(main.begin(), main.end(), code.begin());
    std::copy(sub.begin(), sub.end(), code.begin() + 0x20);
    std::copy(far.begin(), far.end(), code.begin() + 0x30);
    std::copy(far2.begin(), far2.end(), code.begin() + 0x40);
    std::copy(tail.begin(), tail.end(), code.begin() + 0x48);
    code.resize(0x4C);
    bus.load(kCode, code);
    cpu.enterCall(kCode, kReturn);
    ASSERT_EQ(cpu.runUntil(kReturn, 1000), Cpu::RunResult::Reached) << cpu.haltMessage();
    EXPECT_EQ(cpu.rw(0), 7);
    EXPECT_EQ(cpu.rw(1), 9);
    EXPECT_EQ(cpu.rw(2), 11);
    EXPECT_EQ(cpu.regs().ssp, 0x0600); // every frame popped
}

TEST_F(CpuTest, RoutinePrologueAndEpilogueBytes)
{
    const uint32_t d = 0x0600; // the millisecond counter is the long at the data start
    bus.write32(d, 41);

    // Do1ms: mov rp,#4; incl [D]; movl xwa,[D]; movl rl1,xwa; reti
    bus.load(kCode, { 0x0A, 0x04, 0x71, 0x5F, 0x00, 0x06, 0x71, 0x9F, 0x00, 0x06, 0x71, 0xA2, 0x6B });
    cpu.regs().a = 0xAAAA5555;
    cpu.regs().dtb = 0;
    cpu.regs().dpr = 0x07;
    cpu.regs().setRp(0);
    cpu.regs().setFlag(kFlagC, true);
    cpu.enterInterrupt(kCode, kReturn);
    ASSERT_EQ(cpu.runUntil(kReturn, 100), Cpu::RunResult::Reached) << cpu.haltMessage();
    EXPECT_EQ(bus.peek32(d), 42u);
    EXPECT_EQ(bus.peek32(kRegisterBankBase + 4 * 16 + 4), 42u); // RL1 of bank 4
    EXPECT_EQ(cpu.regs().a, 0xAAAA5555u);                        // restored by reti
    EXPECT_EQ(cpu.regs().rp(), 0);
    EXPECT_EQ(cpu.regs().dpr, 0x07);
    EXPECT_TRUE(cpu.regs().flag(kFlagC));
    EXPECT_EQ(cpu.regs().ssp, 0x0600);

    // Init / Code / Nostep: mov rp,#0; movl xwa,[D]; movl rl1,xwa; sheet page 0x06 and 0x20; retp
    run({ 0x0A, 0x00, 0x71, 0x9F, 0x00, 0x06, 0x71, 0xA2, 0xD6, 0x6F, 0x14, 0x42, 0x20, 0x6F, 0x14 });
    EXPECT_EQ(cpu.rl(1), 42u);
    EXPECT_EQ(cpu.regs().dpr, 0x20);
    EXPECT_EQ(cpu.regs().pcb, 0xFF);
}

TEST_F(CpuTest, StackInstructionsAndFill)
{
    run({ 0xA8, 0x11, 0x11, 0xAB, 0x33, 0x33, // movw rw0,#0x1111; movw rw3,#0x3333
          0x4F, 0x09,                         // pushw (rw0,rw3)
          0xA8, 0, 0, 0xAB, 0, 0,             // clear both
          0x5F, 0x09,                         // popw (rw0,rw3)
          0x24, 0xE0, 0x4E, 0x25, 0x0F, 0x5E, // clear NZVC; pushw ps; set NZVC; popw ps
          0x17, 0xFC, 0x17, 0x04 });          // addsp #-4; addsp #4
    EXPECT_EQ(cpu.rw(0), 0x1111);
    EXPECT_EQ(cpu.rw(3), 0x3333);
    EXPECT_EQ(flags(), 0);
    EXPECT_TRUE(cpu.regs().flag(kFlagS));

    // filsw dtb: RW0 words of AH from AL on
    run({ 0xA8, 0x03, 0x00, 0x4A, 0xCD, 0xAB, 0x4A, 0x30, 0x06, 0x6E, 0xE1 });
    EXPECT_EQ(bus.peek16(0x630), 0xABCD);
    EXPECT_EQ(bus.peek16(0x634), 0xABCD);
    EXPECT_EQ(bus.peek16(0x636), 0x0000);
    EXPECT_EQ(cpu.rw(0), 0);
    EXPECT_EQ(cpu.regs().al(), 0x0636);
}

// Every form the assembler writes runs (none halts the core) with pointers and
// the direct page aimed at RAM.
TEST_F(CpuTest, EveryAssemblerFormRuns)
{
    for (const FormText& f : kAssemblerForms) {
        SCOPED_TRACE(f.text);
        bus.clear();
        cpu.reset();
        Registers& r = cpu.regs();
        r.ssp = 0x0580;
        r.dpr = 0x06;
        r.a = 0x07000700; // @a and wah/ah point at 0x0700
        for (int i = 0; i < 8; ++i)
            cpu.setRw(i, 0x0700); // @rwN at 0x0700
        cpu.setRw(0, 0x0008); // fill count
        bus.load(kFormAddress, bytesOf(f.hex));
        r.pcb = uint8_t(kFormAddress >> 16);
        r.pc = uint16_t(kFormAddress);
        EXPECT_TRUE(cpu.step()) << cpu.haltMessage();
    }
}

// Instructions in flash are decoded once and kept; what the tool loads into
// flash, what the mirror shows of it and code in RAM must still run as they
// are now.
TEST_F(CpuTest, CodeRunsAsItIsNowAfterChanges)
{
    const uint8_t movA = 0x42, retp = 0x66;
    auto call = [&](uint32_t entry) {
        cpu.enterCall(entry, kReturn);
        EXPECT_EQ(cpu.runUntil(kReturn, 100), Cpu::RunResult::Reached) << cpu.haltMessage();
        return cpu.regs().al();
    };
    for (uint8_t value : { 1, 2 }) {
        bus.load(kCode, { movA, value, retp });
        EXPECT_EQ(call(kCode), value);
        bus.load(0xFF4100, { movA, uint8_t(value + 10), retp });
        EXPECT_EQ(call(0x004100), value + 10); // through the const mirror
        bus.write8(0x000700, movA);
        bus.write8(0x000701, uint8_t(value + 20));
        bus.write8(0x000702, retp);
        EXPECT_EQ(call(0x000700), value + 20); // from RAM
    }

    // An unknown instruction halts the core the same way each time it is met.
    bus.load(kCode, { 0x0D });
    for (int pass = 0; pass < 2; ++pass) {
        cpu.clearHalt();
        cpu.regs().pcb = uint8_t(kCode >> 16);
        cpu.regs().pc = uint16_t(kCode);
        EXPECT_EQ(cpu.runUntil(kReturn, 100), Cpu::RunResult::Halted);
        EXPECT_EQ(cpu.haltMessage(), "Unknown instruction at 0xFF0000: 0D");
    }
}

TEST_F(CpuTest, HaltsWithTheAddressAndBytes)
{
    struct Case {
        Bytes code;
        const char* message;
    } cases[] = {
        { { 0xD1, 0x6C, 0x10 }, "Unknown instruction at 0xFF0001: 6C 10" },
        { { 0x0D }, "Unknown instruction at 0xFF0000: 0D" },
        { { 0x70, 0x81 }, "Unknown instruction at 0xFF0000: 70 81" }, // odd long register
        { { 0x68, 0x20 }, "Unimplemented instruction int at 0xFF0000: 68 20" },
        { { 0x10 }, "Unimplemented instruction cmr at 0xFF0000: 10" },
        { { 0x53, 0x00, 0x40 }, "Write to read-only Const mirror at 0x004000, instruction at 0xFF0000: 53 00 40" },
        { { 0x62, 0x00, 0x80 }, "Instruction fetch failed at 0xFF8000: Read of unmapped address 0xFF8000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Bus small({ { "RAM", 0x000100, 0x0800, RegionKind::Ram, 0 },
                    { "Const mirror", 0x004000, 0x4000, RegionKind::Mirror, 0xFF4000 },
                    { "Init", 0xFF0000, 0x4000, RegionKind::Flash, 0 },
                    { "Const", 0xFF4000, 0x4000, RegionKind::Flash, 0 } });
        Cpu core(small);
        core.regs().ssp = 0x0600;
        small.load(kCode, c.code);
        core.regs().pcb = 0xFF;
        EXPECT_EQ(core.runUntil(kReturn, 100), Cpu::RunResult::Halted);
        EXPECT_EQ(core.haltMessage(), c.message);
        const uint32_t pc = core.regs().pc24();
        EXPECT_FALSE(core.step());
        EXPECT_EQ(core.regs().pc24(), pc); // a halted core stays put
    }
}

// A bus fault stops the instruction without a trace in the registers, also
// where the instruction had changed flags, A or SP before the access that
// faulted.
TEST_F(CpuTest, BusFaultLeavesTheRegistersAsBefore)
{
    struct Case {
        const char* what;
        Bytes code;
        uint16_t ssp;
        const char* message;
    } cases[] = {
        { "add [0x4000],a", { 0x75, 0x1F, 0x00, 0x40 }, 0x0600, "Write to read-only Const mirror at 0x004000, instruction" },
        { "incw [0x4000]", { 0x73, 0x5F, 0x00, 0x40 }, 0x0600, "Write to read-only Const mirror" },
        { "neg [0x4000]", { 0x75, 0x7F, 0x00, 0x40 }, 0x0600, "Write to read-only Const mirror" },
        { "dbnz [0x4000],+0", { 0x74, 0xFF, 0x00, 0x40, 0x00 }, 0x0600, "Write to read-only Const mirror" },
        { "rolc [0x4000]", { 0x72, 0x1F, 0x00, 0x40 }, 0x0600, "Write to read-only Const mirror" },
        { "xch a,[0x4000]", { 0x72, 0xFF, 0x00, 0x40 }, 0x0600, "Write to read-only Const mirror" },
        { "sbbs [0x4000]:0,+0", { 0x6C, 0xF8, 0x00, 0x40, 0x00 }, 0x0600, "Write to read-only Const mirror" },
        { "divu a,[0x4000]", { 0x78, 0x9F, 0x00, 0x40 }, 0x0600, "Write to read-only Const mirror" },
        { "retp, second pop", { 0x66 }, 0x08FE, "Read of unmapped address 0x000900" },
        { "callp, second push", { 0x65, 0x00, 0x00, 0xFF }, 0x0102, "Write to unmapped address 0x0000FE" },
        { "pushw rw0,rw1, second push", { 0x4F, 0x03 }, 0x0102, "Write to unmapped address 0x0000FE" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bus small({ { "RAM", 0x000100, 0x0800, RegionKind::Ram, 0 },
                    { "Const mirror", 0x004000, 0x4000, RegionKind::Mirror, 0xFF4000 },
                    { "Init", 0xFF0000, 0x4000, RegionKind::Flash, 0 },
                    { "Const", 0xFF4000, 0x4000, RegionKind::Flash, 0 } });
        Cpu core(small);
        small.load(kCode, c.code);
        small.load(0xFF4000, { 0xC3, 0x81 });
        Registers& r = core.regs();
        r.pcb = 0xFF;
        r.pc = 0x0000;
        r.a = 0x12345678;
        r.ps = uint16_t(0xE000 | kFlagS | kFlagC);
        r.ssp = c.ssp;
        const Registers before = r;
        EXPECT_FALSE(core.step());
        EXPECT_NE(core.haltMessage().find(c.message), std::string::npos) << core.haltMessage();
        EXPECT_EQ(r.a, before.a);
        EXPECT_EQ(r.ps, before.ps);
        EXPECT_EQ(r.ssp, before.ssp);
        EXPECT_EQ(r.pc24(), before.pc24());
        EXPECT_EQ(r.dtb, before.dtb);
        EXPECT_EQ(core.instructionCount(), 0u);
    }
}

// Code changed while the core runs (here by a peripheral writing flash when
// the program stores to it) runs as it is now from the next instruction on,
// also where the core had kept the old instruction and its successor.
TEST_F(CpuTest, FlashWrittenDuringARunTakesEffectAtOnce)
{
    struct Patcher : IoHandler {
        Bus* bus = nullptr;
        bool armed = false;
        void ioWrite(uint32_t, uint8_t) override
        {
            if (armed)
                bus->load(kCode + 2, { 0x42, 0x02 }); // mov a,#2
        }
    } patcher;
    patcher.bus = &bus;
    bus.setIoHandler(&patcher);
    bus.load(kCode, { 0x51, 0x20, 0x42, 0x01, 0x66 }); // mov io:0x20,a; mov a,#1; retp
    for (const bool armed : { false, true }) {
        patcher.armed = armed;
        cpu.enterCall(kCode, kReturn);
        ASSERT_EQ(cpu.runUntil(kReturn, 100), Cpu::RunResult::Reached) << cpu.haltMessage();
        EXPECT_EQ(cpu.regs().al() & 0xFF, armed ? 2 : 1);
    }
    bus.setIoHandler(nullptr);
}

// A bank prefix applies to exactly the next instruction, also when that
// instruction faulted and runs again after the halt is cleared.
TEST_F(CpuTest, PrefixOutlivesNoInstructionAfterAFault)
{
    bus.load(kCode, { 0x04, 0x53, 0x00, 0x40 }); // pcb; mov [0x4000],a: a store into flash
    Registers& r = cpu.regs();
    r.pcb = uint8_t(kCode >> 16);
    r.pc = uint16_t(kCode);
    EXPECT_EQ(cpu.runUntil(kReturn, 10), Cpu::RunResult::Halted);
    EXPECT_EQ(cpu.haltMessage(), "Write to read-only Const at 0xFF4000, instruction at 0xFF0001: 53 00 40");

    bus.load(kCode + 1, { 0x52, 0x10, 0x06, 0x52, 0x10, 0x06 }); // mov a,[0x0610] twice
    cpu.clearHalt();
    ASSERT_TRUE(cpu.step()) << cpu.haltMessage();
    EXPECT_EQ(r.al(), 0xA5); // FF0610: the prefix still in force
    ASSERT_TRUE(cpu.step()) << cpu.haltMessage();
    EXPECT_EQ(r.al(), 0x5A); // 000610
}

