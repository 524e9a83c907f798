// Every instruction form: operands in, bytes out. Memory operands use the
// data address 0x0650 (16-bit form, no direct page loaded) unless a case is
// about the short forms; item-less memory operands are 32 bits wide, so the
// second operand of an arithmetic form carries a width note.

#include "AsmFixture.h"

#include <gtest/gtest.h>

namespace qx::test {
namespace {

struct Case {
    const char* source;
    const char* bytes;
};

void expectCodes(std::initializer_list<Case> cases, int32_t page = -1)
{
    for (const Case& c : cases) {
        AsmWorld w(0, page);
        try {
            EXPECT_EQ(w.code(c.source), c.bytes) << c.source;
        } catch (const Error& e) {
            ADD_FAILURE() << c.source << ": " << e.message();
        }
    }
}

TEST(Encoding, ByteArithmetic)
{
    expectCodes({
        { "add a,#5", "30 05" }, { "add a,r3", "74 03" }, { "add a,[<8>0x650]", "74 1F 50 06" },
        { "add r3,a", "75 03" }, { "add [0x650],a", "75 1F 50 06" },
        { "sub a,#5", "31 05" }, { "sub a,r3", "74 23" }, { "sub a,[<8>0x650]", "74 3F 50 06" },
        { "sub r3,a", "75 23" }, { "sub [0x650],a", "75 3F 50 06" },
        { "addc a", "22" }, { "addc a,r3", "74 43" }, { "addc a,[<8>0x650]", "74 5F 50 06" },
        { "subc a", "32" }, { "subc a,r3", "75 43" }, { "subc a,[<8>0x650]", "75 5F 50 06" },
        { "cmp a", "23" }, { "cmp a,#5", "33 05" }, { "cmp a,r3", "74 63" }, { "cmp a,[<8>0x650]", "74 7F 50 06" },
        { "and a,#5", "34 05" }, { "and a,r3", "74 83" }, { "and a,[<8>0x650]", "74 9F 50 06" },
        { "and r3,a", "75 83" }, { "and [0x650],a", "75 9F 50 06" },
        { "or a,#5", "35 05" }, { "or a,r3", "74 A3" }, { "or a,[<8>0x650]", "74 BF 50 06" },
        { "or r3,a", "75 A3" }, { "or [0x650],a", "75 BF 50 06" },
        { "xor a,#5", "36 05" }, { "xor a,r3", "74 C3" }, { "xor a,[<8>0x650]", "74 DF 50 06" },
        { "xor r3,a", "75 C3" }, { "xor [0x650],a", "75 DF 50 06" },
        { "adddc a", "02" }, { "subdc a", "12" },
    });
}

TEST(Encoding, WordArithmetic)
{
    expectCodes({
        { "addw wa", "28" }, { "addw wa,#0x1234", "38 34 12" }, { "addw wa,rw4", "76 04" },
        { "addw wa,[<16>0x650]", "76 1F 50 06" }, { "addw rw4,wa", "77 04" }, { "addw [0x650],wa", "77 1F 50 06" },
        { "subw wa", "29" }, { "subw wa,#0x1234", "39 34 12" }, { "subw wa,rw4", "76 24" },
        { "subw wa,[<16>0x650]", "76 3F 50 06" }, { "subw rw4,wa", "77 24" }, { "subw [0x650],wa", "77 3F 50 06" },
        { "addcw wa,rw4", "76 44" }, { "addcw wa,[<16>0x650]", "76 5F 50 06" },
        { "subcw wa,rw4", "77 44" }, { "subcw wa,[<16>0x650]", "77 5F 50 06" },
        { "cmpw wa", "2B" }, { "cmpw wa,#0x1234", "3B 34 12" }, { "cmpw wa,rw4", "76 64" },
        { "cmpw wa,[<16>0x650]", "76 7F 50 06" },
        { "andw wa", "2C" }, { "andw wa,#0x1234", "3C 34 12" }, { "andw wa,rw4", "76 84" },
        { "andw wa,[<16>0x650]", "76 9F 50 06" }, { "andw rw4,wa", "77 84" }, { "andw [0x650],wa", "77 9F 50 06" },
        { "orw wa", "2D" }, { "orw wa,#0x1234", "3D 34 12" }, { "orw wa,rw4", "76 A4" },
        { "orw wa,[<16>0x650]", "76 BF 50 06" }, { "orw rw4,wa", "77 A4" }, { "orw [0x650],wa", "77 BF 50 06" },
        { "xorw wa", "2E" }, { "xorw wa,#0x1234", "3E 34 12" }, { "xorw wa,rw4", "76 C4" },
        { "xorw wa,[<16>0x650]", "76 DF 50 06" }, { "xorw rw4,wa", "77 C4" }, { "xorw [0x650],wa", "77 DF 50 06" },
    });
}

TEST(Encoding, LongArithmetic)
{
    expectCodes({
        { "addl xwa,#0x12345678", "18 78 56 34 12" }, { "addl xwa,rl2", "70 04" }, { "addl xwa,[0x650]", "70 1F 50 06" },
        { "subl xwa,#-2", "19 FE FF FF FF" }, { "subl xwa,rl2", "70 24" }, { "subl xwa,[0x650]", "70 3F 50 06" },
        { "cmpl xwa,#1", "1B 01 00 00 00" }, { "cmpl xwa,rl3", "70 66" }, { "cmpl xwa,[0x650]", "70 7F 50 06" },
        { "andl xwa,rl2", "70 84" }, { "andl xwa,[0x650]", "70 9F 50 06" },
        { "orl xwa,rl2", "70 A4" }, { "orl xwa,[0x650]", "70 BF 50 06" },
        { "xorl xwa,rl2", "70 C4" }, { "xorl xwa,[0x650]", "70 DF 50 06" },
    });
}

TEST(Encoding, MultiplyAndDivide)
{
    expectCodes({
        { "mulu a", "27" }, { "mulu a,r3", "78 03" }, { "mulu a,[<8>0x650]", "78 1F 50 06" },
        { "muluw wa", "2F" }, { "muluw wa,rw4", "78 24" }, { "muluw wa,[<16>0x650]", "78 3F 50 06" },
        { "mul a", "6F 78" }, { "mul a,r3", "78 43" }, { "mul a,[<8>0x650]", "78 5F 50 06" },
        { "mulw wa", "6F 79" }, { "mulw wa,rw4", "78 64" }, { "mulw wa,[<16>0x650]", "78 7F 50 06" },
        { "divu a", "26" }, { "divu a,r3", "78 83" }, { "divu a,[<8>0x650]", "78 9F 50 06" },
        { "divuw wa,rw4", "78 A4" }, { "divuw wa,[<16>0x650]", "78 BF 50 06" },
        { "div a", "6F 7A" }, { "div a,r3", "78 C3" }, { "div a,[<8>0x650]", "78 DF 50 06" },
        { "divw wa,rw4", "78 E4" }, { "divw wa,[<16>0x650]", "78 FF 50 06" },
    });
}

TEST(Encoding, ShiftsAndSingleOperands)
{
    expectCodes({
        { "asr a,r0", "6F 2E" }, { "lsl a,r0", "6F 2C" }, { "lsr a,r0", "6F 2F" },
        { "asrl xwa,r0", "6F 1E" }, { "lsll xwa,r0", "6F 1C" }, { "lsrl xwa,r0", "6F 1F" },
        { "nrml xwa,r0", "6F 2D" },
        { "asrw wa,r0", "6F 0E" }, { "lslw wa,r0", "6F 0C" }, { "lsrw wa,r0", "6F 0F" },
        { "asrw wa", "0E" }, { "lslw wa", "0C" }, { "lsrw wa", "0F" },
        { "inc r3", "72 43" }, { "inc [0x650]", "72 5F 50 06" },
        { "dec r3", "72 63" }, { "dec [0x650]", "72 7F 50 06" },
        { "incw rw4", "73 44" }, { "incw [0x650]", "73 5F 50 06" },
        { "decw rw4", "73 64" }, { "decw [0x650]", "73 7F 50 06" },
        { "incl rl2", "71 44" }, { "incl [0x650]", "71 5F 50 06" },
        { "decl rl2", "71 64" }, { "decl [0x650]", "71 7F 50 06" },
        { "neg a", "03" }, { "neg r3", "75 63" }, { "neg [0x650]", "75 7F 50 06" },
        { "negw wa", "0B" }, { "negw rw4", "77 64" }, { "negw [0x650]", "77 7F 50 06" },
        { "not a", "37" }, { "not r3", "75 E3" }, { "not [0x650]", "75 FF 50 06" },
        { "notw wa", "3F" }, { "notw rw4", "77 E4" }, { "notw [0x650]", "77 FF 50 06" },
        { "rolc a", "6F 07" }, { "rolc r3", "72 03" }, { "rolc [0x650]", "72 1F 50 06" },
        { "rorc a", "6F 17" }, { "rorc r3", "72 23" }, { "rorc [0x650]", "72 3F 50 06" },
        { "reti", "6B" }, { "ext", "14" }, { "extw", "1C" }, { "zext", "15" }, { "zextw", "1D" },
        { "swap", "16" }, { "swapw", "1E" }, { "ncc", "11" }, { "fils dtb", "6E C1" }, { "filsw dtb", "6E E1" },
    });
}

TEST(Encoding, ByteMoves)
{
    expectCodes({
        { "mov a,#5", "D5" }, { "mov a,#15", "DF" }, { "mov a,#16", "42 10" }, { "mov a,#-1", "42 FF" },
        { "mov a,r3", "83" }, { "mov a,[0x650]", "52 50 06" }, { "mov a,@a", "6F 05" },
        { "mov a,@rw1", "72 89" }, { "mov a,@rw1+", "72 8D" }, { "mov a,@rw5+-3", "72 95 FD" },
        { "mov r3,a", "93" }, { "mov [0x650],a", "53 50 06" }, { "mov @a,ah", "6F 15" }, { "mov @al,ah", "6F 15" },
        { "mov @rw1,a", "72 A9" }, { "mov @rw1+,a", "72 AD" }, { "mov @rw5+3,a", "72 B5 03" },
        { "mov r3,#0x12", "A3 12" }, { "mov r3,r5", "7A 65" }, { "mov r3,[0x650]", "7A 7F 50 06" },
        { "mov [0x650],#0x12", "71 DF 50 06 12" }, { "mov [0x650],r3", "7C 7F 50 06" },
    });
}

TEST(Encoding, WordMoves)
{
    expectCodes({
        { "movw wa,#5", "D5" }, { "movw wa,#0x80", "42 80" }, { "movw wa,#-1", "43 FF" },
        { "movw wa,#0xFF80", "43 80" }, { "movw wa,#-129", "4A 7F FF" }, { "movw wa,#0x1234", "4A 34 12" },
        { "movw wa,rw4", "8C" }, { "movw wa,[0x650]", "5A 50 06" }, { "movw wa,[<16>0x650]", "5A 50 06" },
        { "movw wa,[<8>0x650]", "52 50 06" }, { "movw wa,@a", "6F 0D" },
        { "movw wa,@rw1", "73 89" }, { "movw wa,@rw1+", "73 8D" }, { "movw wa,@rw5+3", "BD 03" },
        { "movw rw4,wa", "9C" }, { "movw [0x650],wa", "5B 50 06" }, { "movw @a,wah", "6F 1D" },
        { "movw @rw1,wa", "73 A9" }, { "movw @rw1+,wa", "73 AD" }, { "movw @rw5+3,wa", "CD 03" },
        { "movw rw4,#0x1234", "AC 34 12" }, { "movw rw4,rw5", "7B 85" }, { "movw rw4,[0x650]", "7B 9F 50 06" },
        // xchw a,rw3; swapw; mov a,[addr]; xchw a,rw3
        { "movw rw4,[<8>0x650]", "73 E4 1E 52 50 06 73 E4" },
        { "movw [0x650],#0x1234", "73 DF 50 06 34 12" }, { "movw [0x650],rw4", "7D 9F 50 06" },
    });
}

TEST(Encoding, LongAndSignExtendingMoves)
{
    expectCodes({
        { "movl xwa,#5", "D5 1D" }, { "movl xwa,#200", "42 C8 1D" }, { "movl xwa,#-2", "43 FE 1C" },
        { "movl xwa,#-129", "4B 7F FF FF FF" }, { "movl xwa,#0x12345678", "4B 78 56 34 12" },
        { "movl xwa,rl2", "71 84" }, { "movl xwa,[0x650]", "71 9F 50 06" },
        { "movl xwa,[<16>0x650]", "5A 50 06 1D" }, { "movl xwa,[<8>0x650]", "52 50 06 1D" },
        { "movl xwa,@rw1", "71 89" }, { "movl xwa,@rw1+", "71 8D" }, { "movl xwa,@rw5+3", "71 95 03" },
        { "movl rl2,xwa", "71 A4" }, { "movl [0x650],xwa", "71 BF 50 06" },
        { "movl @rw1,xwa", "71 A9" }, { "movl @rw1+,xwa", "71 AD" }, { "movl @rw5+3,xwa", "71 B5 03" },
        { "movx a,#-2", "43 FE" }, { "movx a,r3", "B3" }, { "movx a,[0x650]", "57 50 06" },
        { "movx a,[0x40]", "57 40 00" }, { "movx a,@a", "6F 16" },
        { "movx a,@rw1", "C1 00" }, { "movx a,@rw5+3", "C5 03" },
        { "movn a,#7", "D7" },
        { "xch a,r3", "72 E3" }, { "xch a,[<8>0x650]", "72 FF 50 06" },
        { "xch r3,r5", "7E 65" }, { "xch r3,[<8>0x650]", "7E 7F 50 06" },
        { "xchw wa,rw4", "73 E4" }, { "xchw wa,[<16>0x650]", "73 FF 50 06" },
        { "xchw rw4,rw5", "7F 85" }, { "xchw rw4,[<16>0x650]", "7F 9F 50 06" },
    });
}

TEST(Encoding, BitInstructions)
{
    expectCodes({
        { "movb a,[0x650:3]", "6C 1B 50 06" }, { "movb [0x650:3],a", "6C 3B 50 06" },
        { "clrb [0x650:3]", "6C 5B 50 06" }, { "setb [0x650:3]", "6C 7B 50 06" },
        { "l: bbc [0x650:3],l", "6C 9B 50 06 FB" }, { "l: bbs [0x650:7],l", "6C BF 50 06 FB" },
        { "l: sbbs [0x650:3],l", "6C FB 50 06 FB" }, { "l: sbbs [0x40:3],l", "6C FB 40 00 FB" },
        { "movb a,#1", "42 FF" }, { "movb a,#0", "D0" },
        // a constant bit: bbc branches when it is clear, bbs when it is set
        { "l: bbc #0,l", "60 FE" }, { "l: bbc #1,l", "" }, { "l: bbs #4,l", "60 FE" }, { "l: bbs #0,l", "" },
    });
}

TEST(Encoding, ShortAddressForms)
{
    // I/O form below 256 whether or not a direct page is loaded.
    expectCodes({
        { "mov a,[0x40]", "50 40" }, { "mov [0x40],a", "51 40" },
        { "movw wa,[0x40]", "58 40" }, { "movw [0x40],wa", "59 40" },
        { "movb a,[0x40:3]", "6C 03 40" }, { "movb [0x40:3],a", "6C 23 40" },
        { "clrb [0x40:3]", "6C 43 40" }, { "setb [0x20:3]", "6C 63 20" },
        { "l: bbc [0x40:3],l", "6C 83 40 FC" }, { "l: bbs [0x40:3],l", "6C A3 40 FC" },
        { "mov a,[0x0645]", "52 45 06" },
    });
    // Direct form inside the loaded page, 16-bit form outside it.
    expectCodes({
        { "mov a,[0x0645]", "40 45" }, { "mov [0x0645],a", "41 45" },
        { "movw wa,[0x0645]", "48 45" }, { "movw [0x0645],wa", "49 45" },
        { "movb a,[0x0645:3]", "6C 0B 45" }, { "movb [0x0645:3],a", "6C 2B 45" },
        { "clrb [0x0645:3]", "6C 4B 45" }, { "setb [0x0645:3]", "6C 6B 45" },
        { "l: bbc [0x0645:3],l", "6C 8B 45 FC" }, { "l: bbs [0x0645:3],l", "6C AB 45 FC" },
        { "mov a,[0x0745]", "52 45 07" }, { "mov a,[0x40]", "50 40" },
    }, 6);
}

TEST(Encoding, BranchesAndJumps)
{
    expectCodes({
        { "l: bz l", "F0 FE" }, { "l: beq l", "F0 FE" }, { "l: bnz l", "F1 FE" }, { "l: bne l", "F1 FE" },
        { "l: bc l", "F2 FE" }, { "l: blo l", "F2 FE" }, { "l: bnc l", "F3 FE" }, { "l: bhs l", "F3 FE" },
        { "l: bn l", "F4 FE" }, { "l: bp l", "F5 FE" }, { "l: bv l", "F6 FE" }, { "l: bnv l", "F7 FE" },
        { "l: bt l", "F8 FE" }, { "l: bnt l", "F9 FE" }, { "l: blt l", "FA FE" }, { "l: bge l", "FB FE" },
        { "l: ble l", "FC FE" }, { "l: bgt l", "FD FE" }, { "l: bls l", "FE FE" }, { "l: bhi l", "FF FE" },
        { "l: bra l", "60 FE" }, { "bra l\nl:", "60 00" },
        // compare and branch: the immediate, then the displacement
        { "l: cbne a,#5,l", "2A 05 FD" }, { "l: cbne r3,#5,l", "70 E3 05 FC" },
        { "l: cbne [0x650],#5,l", "70 FF 50 06 05 FA" },
        { "l: cwbne wa,#0x1234,l", "3A 34 12 FC" }, { "l: cwbne rw4,#0x1234,l", "70 44 34 12 FB" },
        { "l: cwbne [0x650],#0x1234,l", "70 5F 50 06 34 12 F9" },
        { "l: cbnew wa,#0x1234,l", "3A 34 12 FC" }, { "l: cbnew rw4,#0x1234,l", "70 44 34 12 FB" },
        { "l: cbnew [0x650],#0x1234,l", "70 5F 50 06 34 12 F9" },
        { "l: dbnz r3,l", "74 E3 FD" }, { "l: dbnz [0x650],l", "74 FF 50 06 FB" },
        { "l: dwbnz rw4,l", "76 E4 FD" }, { "l: dwbnz [0x650],l", "76 FF 50 06 FB" },
        { "l: dbnzw rw4,l", "76 E4 FD" }, { "l: dbnzw [0x650],l", "76 FF 50 06 FB" },
        { "l: jmp l", "62 02 00" }, { "jmp l\nl:", "62 05 00" }, { "jmp #0x1234", "62 34 12" },
        { "jmp @a", "61" }, { "jmp @rw5", "73 05" },
    });
}

// Items of an owner element for the forms that depend on the operand's width.
struct WidthOwner : FakeOwner {
    WidthOwner()
    {
        add("b", 1, 0x650, 3);
        add("sb", 1, 0x651, 0).format = -2;
        add("x8", 8, 0x660);
        add("sx8", 8, 0x661).format = -10;
        add("x16", 16, 0x662);
        add("x32", 32, 0x664);
        add("in8", 1, 0x668).feeding = AsmFeed { 8, 0, false };
        add("in32", 1, 0x66C).feeding = AsmFeed { 32, 0, false };
    }
};

void expectItemCodes(std::initializer_list<Case> cases, int32_t page = -1)
{
    for (const Case& c : cases) {
        AsmWorld w(0, page);
        WidthOwner owner;
        try {
            EXPECT_EQ(w.code(c.source, &owner), c.bytes) << c.source;
        } catch (const Error& e) {
            ADD_FAILURE() << c.source << ": " << e.message();
        }
    }
}

TEST(Encoding, FormsChosenByTheSourceWidth)
{
    expectItemCodes({
        // a bit loaded as 0 or 1 (signed: 0 or -1): load 1, ncc, bbs bit,+n, load 0
        { "mov a,[_b]", "D1 11 6C BB 50 06 01 D0" },
        { "movx a,[_b]", "D1 11 6C BB 50 06 01 D0" },
        { "mov r5,[_b]", "A5 01 11 6C BB 50 06 02 A5 00" },
        { "movw wa,[_b]", "D1 11 6C BB 50 06 01 D0" },
        { "movw wa,[_sb]", "43 FF 11 6C B8 51 06 01 D0" },
        { "movw rw4,[_b]", "AC 01 00 11 6C BB 50 06 03 AC 00 00" },
        { "movl xwa,[_b]", "D1 11 6C BB 50 06 01 D0 1D" },
        { "movl xwa,[_sb]", "43 FF 11 6C B8 51 06 01 D0 1C" },
        // bytes and words widened
        { "movw wa,[_x8]", "52 60 06" }, { "movw wa,[_sx8]", "57 61 06" },
        { "movw rw4,[_sx8]", "73 E4 1E 57 61 06 73 E4" },
        { "movl xwa,[_x8]", "52 60 06 1D" }, { "movl xwa,[_sx8]", "57 61 06 1C" },
        { "movl xwa,[_x16]", "5A 62 06 1D" }, { "movl xwa,[_x32]", "71 9F 64 06" },
        // wide items as a truth value (0 or 0xFF)
        { "movb a,[<1>_x8]", "52 60 06 F0 03 1E 42 FF" },
        { "movb a,[<1>_x16]", "5A 62 06 F0 03 1E 42 FF" },
        { "movb a,[<1>_x32]", "4C 71 9F 64 06 F0 02 42 FF 5D" },
        { "movb a,[_x8:2]", "6C 1A 60 06" },
        // bit inputs fed by wider values are tested for non-zero
        { "l: bbc [_in8],l", "4D 52 68 06 1E 5D F0 F8" },
        { "l: bbs [_in32],l", "4D 4C 71 9F 6C 06 5C 5D F1 F6" },
        { "l: bbs [_b],l", "6C BB 50 06 FB" },
    });
    // The bit load uses the direct form inside the loaded page.
    expectItemCodes({ { "mov a,[_b]", "D1 11 6C AB 50 01 D0" } }, 6);
}

TEST(Encoding, EveryTableRowParses)
{
    EXPECT_NO_THROW(instructionForms());
    for (const InstructionForm& f : instructionForms())
        EXPECT_NE(findMnemonic(f.mnemonic), nullptr) << f.mnemonic;
}

} // namespace
} // namespace qx::test
