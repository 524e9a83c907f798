#pragma once
// Every instruction form the assembler writes, hand-assembled from the
// F2MC-16LX opcode map, with the text the disassembler gives for it at
// kFormAddress. Shared by the disassembler and core tests.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFormAddress = 0xFE0010;

// "6C 03 40" -> { 0x6C, 0x03, 0x40 }
inline std::vector<uint8_t> bytesOf(const std::string& hex)
{
    std::vector<uint8_t> out;
    std::istringstream in(hex);
    std::string b;
    while (in >> b)
        out.push_back(uint8_t(std::stoul(b, nullptr, 16)));
    return out;
}

struct FormText {
    const char* hex;
    const char* text;
};

const FormText kAssemblerForms[] = {
    // byte arithmetic and logic
    { "30 05", "add a,#0x05" }, { "74 03", "add a,r3" }, { "74 1F 00 06", "add a,[0x0600]" },
    { "75 03", "add r3,a" }, { "75 1F 00 06", "add [0x0600],a" },
    { "31 05", "sub a,#0x05" }, { "74 23", "sub a,r3" }, { "74 3F 00 06", "sub a,[0x0600]" },
    { "75 23", "sub r3,a" }, { "75 3F 00 06", "sub [0x0600],a" },
    { "22", "addc a" }, { "74 43", "addc a,r3" }, { "74 5F 00 06", "addc a,[0x0600]" },
    { "32", "subc a" }, { "75 43", "subc a,r3" }, { "75 5F 00 06", "subc a,[0x0600]" },
    { "23", "cmp a" }, { "33 05", "cmp a,#0x05" }, { "74 63", "cmp a,r3" }, { "74 7F 00 06", "cmp a,[0x0600]" },
    { "34 05", "and a,#0x05" }, { "74 83", "and a,r3" }, { "74 9F 00 06", "and a,[0x0600]" },
    { "75 83", "and r3,a" }, { "75 9F 00 06", "and [0x0600],a" },
    { "35 05", "or a,#0x05" }, { "74 A3", "or a,r3" }, { "74 BF 00 06", "or a,[0x0600]" },
    { "75 A3", "or r3,a" }, { "75 BF 00 06", "or [0x0600],a" },
    { "36 05", "xor a,#0x05" }, { "74 C3", "xor a,r3" }, { "74 DF 00 06", "xor a,[0x0600]" },
    { "75 C3", "xor r3,a" }, { "75 DF 00 06", "xor [0x0600],a" },
    { "02", "adddc a" }, { "12", "subdc a" },
    // word arithmetic and logic
    { "28", "addw wa" }, { "38 34 12", "addw wa,#0x1234" }, { "76 03", "addw wa,rw3" },
    { "76 1F 00 06", "addw wa,[0x0600]" }, { "77 03", "addw rw3,wa" }, { "77 1F 00 06", "addw [0x0600],wa" },
    { "29", "subw wa" }, { "39 34 12", "subw wa,#0x1234" }, { "76 23", "subw wa,rw3" },
    { "76 3F 00 06", "subw wa,[0x0600]" }, { "77 23", "subw rw3,wa" }, { "77 3F 00 06", "subw [0x0600],wa" },
    { "76 43", "addcw wa,rw3" }, { "76 5F 00 06", "addcw wa,[0x0600]" },
    { "77 43", "subcw wa,rw3" }, { "77 5F 00 06", "subcw wa,[0x0600]" },
    { "2B", "cmpw wa" }, { "3B 34 12", "cmpw wa,#0x1234" }, { "76 63", "cmpw wa,rw3" }, { "76 7F 00 06", "cmpw wa,[0x0600]" },
    { "2C", "andw wa" }, { "3C 34 12", "andw wa,#0x1234" }, { "76 83", "andw wa,rw3" },
    { "76 9F 00 06", "andw wa,[0x0600]" }, { "77 83", "andw rw3,wa" }, { "77 9F 00 06", "andw [0x0600],wa" },
    { "2D", "orw wa" }, { "3D 34 12", "orw wa,#0x1234" }, { "76 A3", "orw wa,rw3" },
    { "76 BF 00 06", "orw wa,[0x0600]" }, { "77 A3", "orw rw3,wa" }, { "77 BF 00 06", "orw [0x0600],wa" },
    { "2E", "xorw wa" }, { "3E 34 12", "xorw wa,#0x1234" }, { "76 C3", "xorw wa,rw3" },
    { "76 DF 00 06", "xorw wa,[0x0600]" }, { "77 C3", "xorw rw3,wa" }, { "77 DF 00 06", "xorw [0x0600],wa" },
    // long arithmetic and logic
    { "18 78 56 34 12", "addl xwa,#0x12345678" }, { "70 02", "addl xwa,rl1" }, { "70 1F 00 06", "addl xwa,[0x0600]" },
    { "19 78 56 34 12", "subl xwa,#0x12345678" }, { "70 22", "subl xwa,rl1" }, { "70 3F 00 06", "subl xwa,[0x0600]" },
    { "1B 78 56 34 12", "cmpl xwa,#0x12345678" }, { "70 62", "cmpl xwa,rl1" }, { "70 7F 00 06", "cmpl xwa,[0x0600]" },
    { "70 82", "andl xwa,rl1" }, { "70 9F 00 06", "andl xwa,[0x0600]" },
    { "70 A2", "orl xwa,rl1" }, { "70 BF 00 06", "orl xwa,[0x0600]" },
    { "70 C2", "xorl xwa,rl1" }, { "70 DF 00 06", "xorl xwa,[0x0600]" },
    // multiply and divide
    { "27", "mulu a" }, { "78 03", "mulu a,r3" }, { "78 1F 00 06", "mulu a,[0x0600]" },
    { "2F", "muluw wa" }, { "78 23", "muluw wa,rw3" }, { "78 3F 00 06", "muluw wa,[0x0600]" },
    { "6F 78", "mul a" }, { "78 43", "mul a,r3" }, { "78 5F 00 06", "mul a,[0x0600]" },
    { "6F 79", "mulw wa" }, { "78 63", "mulw wa,rw3" }, { "78 7F 00 06", "mulw wa,[0x0600]" },
    { "26", "divu a" }, { "78 83", "divu a,r3" }, { "78 9F 00 06", "divu a,[0x0600]" },
    { "78 A3", "divuw wa,rw3" }, { "78 BF 00 06", "divuw wa,[0x0600]" },
    { "6F 7A", "div a" }, { "78 C3", "div a,r3" }, { "78 DF 00 06", "div a,[0x0600]" },
    { "78 E3", "divw wa,rw3" }, { "78 FF 00 06", "divw wa,[0x0600]" },
    // shifts
    { "6F 2E", "asr a,r0" }, { "6F 2C", "lsl a,r0" }, { "6F 2F", "lsr a,r0" },
    { "6F 1E", "asrl xwa,r0" }, { "6F 1C", "lsll xwa,r0" }, { "6F 1F", "lsrl xwa,r0" }, { "6F 2D", "nrml xwa,r0" },
    { "6F 0E", "asrw wa,r0" }, { "6F 0C", "lslw wa,r0" }, { "6F 0F", "lsrw wa,r0" },
    { "0E", "asrw wa" }, { "0C", "lslw wa" }, { "0F", "lsrw wa" },
    // single operand
    { "72 43", "inc r3" }, { "72 5F 00 06", "inc [0x0600]" }, { "72 63", "dec r3" }, { "72 7F 00 06", "dec [0x0600]" },
    { "73 43", "incw rw3" }, { "73 5F 00 06", "incw [0x0600]" }, { "73 63", "decw rw3" }, { "73 7F 00 06", "decw [0x0600]" },
    { "71 42", "incl rl1" }, { "71 5F 00 06", "incl [0x0600]" }, { "71 62", "decl rl1" }, { "71 7F 00 06", "decl [0x0600]" },
    { "03", "neg a" }, { "75 63", "neg r3" }, { "75 7F 00 06", "neg [0x0600]" },
    { "0B", "negw wa" }, { "77 63", "negw rw3" }, { "77 7F 00 06", "negw [0x0600]" },
    { "37", "not a" }, { "75 E3", "not r3" }, { "75 FF 00 06", "not [0x0600]" },
    { "3F", "notw wa" }, { "77 E3", "notw rw3" }, { "77 FF 00 06", "notw [0x0600]" },
    { "6F 07", "rolc a" }, { "72 03", "rolc r3" }, { "72 1F 00 06", "rolc [0x0600]" },
    { "6F 17", "rorc a" }, { "72 23", "rorc r3" }, { "72 3F 00 06", "rorc [0x0600]" },
    // no operands
    { "6B", "reti" }, { "66", "retp" }, { "14", "ext" }, { "1C", "extw" }, { "15", "zext" }, { "1D", "zextw" },
    { "16", "swap" }, { "1E", "swapw" }, { "11", "ncc" }, { "6E C1", "fils dtb" }, { "6E E1", "filsw dtb" },
    { "0A 04", "mov rp,#0x04" }, { "6F 14", "mov dpr,a" }, { "4C", "pushw a" }, { "4D", "pushw ah" },
    { "5C", "popw a" }, { "5D", "popw ah" },
    // byte moves
    { "D5", "movn a,#0x05" }, { "42 10", "mov a,#0x10" }, { "83", "mov a,r3" }, { "50 40", "mov a,[0x0040]" },
    { "40 45", "mov a,[dpr:0x45]" }, { "52 00 06", "mov a,[0x0600]" }, { "6F 05", "mov a,@a" },
    { "72 8B", "mov a,@rw3" }, { "72 8F", "mov a,@rw3+" }, { "72 93 04", "mov a,@rw3+4" }, { "72 97 FC", "mov a,@rw7-4" },
    { "93", "mov r3,a" }, { "51 40", "mov [0x0040],a" }, { "41 45", "mov [dpr:0x45],a" }, { "53 00 06", "mov [0x0600],a" },
    { "6F 15", "mov @a,ah" }, { "72 AB", "mov @rw3,a" }, { "72 AF", "mov @rw3+,a" }, { "72 B3 04", "mov @rw3+4,a" },
    { "A3 7F", "mov r3,#0x7F" }, { "7A 61", "mov r3,r1" }, { "7A 7F 00 06", "mov r3,[0x0600]" },
    { "71 DF 00 06 7F", "mov [0x0600],#0x7F" }, { "7C 3F 00 06", "mov [0x0600],r1" },
    // word moves
    { "4A 34 12", "movw wa,#0x1234" }, { "8B", "movw wa,rw3" }, { "58 40", "movw wa,[0x0040]" },
    { "48 45", "movw wa,[dpr:0x45]" }, { "5A 00 06", "movw wa,[0x0600]" }, { "6F 0D", "movw wa,@a" },
    { "73 8B", "movw wa,@rw3" }, { "73 8F", "movw wa,@rw3+" }, { "BB 04", "movw wa,@rw3+4" },
    { "9B", "movw rw3,wa" }, { "59 40", "movw [0x0040],wa" }, { "49 45", "movw [dpr:0x45],wa" },
    { "5B 00 06", "movw [0x0600],wa" }, { "6F 1D", "movw @a,wah" }, { "73 AB", "movw @rw3,wa" },
    { "73 AF", "movw @rw3+,wa" }, { "CB 04", "movw @rw3+4,wa" }, { "AB 34 12", "movw rw3,#0x1234" },
    { "7B 61", "movw rw3,rw1" }, { "7B 7F 00 06", "movw rw3,[0x0600]" },
    { "73 DF 00 06 34 12", "movw [0x0600],#0x1234" }, { "7D 3F 00 06", "movw [0x0600],rw1" },
    // long moves
    { "4B 78 56 34 12", "movl xwa,#0x12345678" }, { "71 82", "movl xwa,rl1" }, { "71 9F 00 06", "movl xwa,[0x0600]" },
    { "71 8B", "movl xwa,@rw3" }, { "71 8F", "movl xwa,@rw3+" }, { "71 93 04", "movl xwa,@rw3+4" },
    { "71 A2", "movl rl1,xwa" }, { "71 BF 00 06", "movl [0x0600],xwa" }, { "71 AB", "movl @rw3,xwa" },
    { "71 AF", "movl @rw3+,xwa" }, { "71 B3 04", "movl @rw3+4,xwa" },
    // sign-extending moves and exchanges
    { "43 80", "movx a,#0x80" }, { "B3", "movx a,r3" }, { "57 00 06", "movx a,[0x0600]" }, { "6F 16", "movx a,@a" },
    { "C3 04", "movx a,@rw3+4" }, { "C3 00", "movx a,@rw3+0" },
    { "72 E3", "xch a,r3" }, { "72 FF 00 06", "xch a,[0x0600]" }, { "7E 61", "xch r3,r1" }, { "7E 7F 00 06", "xch r3,[0x0600]" },
    { "73 E3", "xchw wa,rw3" }, { "73 FF 00 06", "xchw wa,[0x0600]" }, { "7F 61", "xchw rw3,rw1" },
    { "7F 7F 00 06", "xchw rw3,[0x0600]" },
    // bits (targets: the branch displacement 02 counts from the instruction's end)
    { "6C 03 40", "movb a,[0x0040:3]" }, { "6C 0B 45", "movb a,[dpr:0x45:3]" }, { "6C 1B 00 06", "movb a,[0x0600:3]" },
    { "6C 23 40", "movb [0x0040:3],a" }, { "6C 2B 45", "movb [dpr:0x45:3],a" }, { "6C 3B 00 06", "movb [0x0600:3],a" },
    { "6C 43 40", "clrb [0x0040:3]" }, { "6C 4B 45", "clrb [dpr:0x45:3]" }, { "6C 5B 00 06", "clrb [0x0600:3]" },
    { "6C 63 20", "setb [0x0020:3]" }, { "6C 6B 45", "setb [dpr:0x45:3]" }, { "6C 7B 00 06", "setb [0x0600:3]" },
    { "6C 83 40 02", "bbc [0x0040:3],0xFE0016" }, { "6C 8B 45 02", "bbc [dpr:0x45:3],0xFE0016" },
    { "6C 9B 00 06 02", "bbc [0x0600:3],0xFE0017" },
    { "6C A3 40 02", "bbs [0x0040:3],0xFE0016" }, { "6C AB 45 02", "bbs [dpr:0x45:3],0xFE0016" },
    { "6C BB 00 06 02", "bbs [0x0600:3],0xFE0017" }, { "6C FB 00 06 FE", "sbbs [0x0600:3],0xFE0013" },
    // branches
    { "F0 02", "bz 0xFE0014" }, { "F1 02", "bnz 0xFE0014" }, { "F2 02", "bc 0xFE0014" }, { "F3 02", "bnc 0xFE0014" },
    { "F4 02", "bn 0xFE0014" }, { "F5 02", "bp 0xFE0014" }, { "F6 02", "bv 0xFE0014" }, { "F7 02", "bnv 0xFE0014" },
    { "F8 02", "bt 0xFE0014" }, { "F9 02", "bnt 0xFE0014" }, { "FA 02", "blt 0xFE0014" }, { "FB 02", "bge 0xFE0014" },
    { "FC 02", "ble 0xFE0014" }, { "FD 02", "bgt 0xFE0014" }, { "FE 02", "bls 0xFE0014" }, { "FF 02", "bhi 0xFE0014" },
    { "60 EE", "bra 0xFE0000" }, { "60 7F", "bra 0xFE0091" },
    { "2A 05 02", "cbne a,#0x05,0xFE0015" }, { "70 E3 05 02", "cbne r3,#0x05,0xFE0016" },
    { "70 FF 00 06 05 02", "cbne [0x0600],#0x05,0xFE0018" },
    { "3A 34 12 02", "cwbne wa,#0x1234,0xFE0016" }, { "70 43 34 12 02", "cwbne rw3,#0x1234,0xFE0017" },
    { "70 5F 00 06 34 12 02", "cwbne [0x0600],#0x1234,0xFE0019" },
    { "74 E3 02", "dbnz r3,0xFE0015" }, { "74 FF 00 06 02", "dbnz [0x0600],0xFE0017" },
    { "76 E3 02", "dwbnz rw3,0xFE0015" }, { "76 FF 00 06 02", "dwbnz [0x0600],0xFE0017" },
    { "62 34 12", "jmp 0xFE1234" }, { "61", "jmp @a" }, { "73 03", "jmp @rw3" },
};

} // namespace
