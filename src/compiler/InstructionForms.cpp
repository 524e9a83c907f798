#include "InstructionForms.h"

#include "Error.h"

#include <map>
#include <string>
#include <unordered_map>

namespace qx {

namespace {

using G = MnemonicGroup;

constexpr MnemonicInfo kMnemonics[] = {
    // no operands
    { "reti", G::Fixed, 0x6B }, { "ext", G::Fixed, 0x14 }, { "extw", G::Fixed, 0x1C },
    { "zext", G::Fixed, 0x15 }, { "zextw", G::Fixed, 0x1D }, { "swap", G::Fixed, 0x16 },
    { "swapw", G::Fixed, 0x1E }, { "ncc", G::Fixed, 0x11 },
    // relative branches
    { "bz", G::Branch, 0xF0 }, { "beq", G::Branch, 0xF0 }, { "bnz", G::Branch, 0xF1 },
    { "bne", G::Branch, 0xF1 }, { "bc", G::Branch, 0xF2 }, { "blo", G::Branch, 0xF2 },
    { "bnc", G::Branch, 0xF3 }, { "bhs", G::Branch, 0xF3 }, { "bn", G::Branch, 0xF4 },
    { "bp", G::Branch, 0xF5 }, { "bv", G::Branch, 0xF6 }, { "bnv", G::Branch, 0xF7 },
    { "bt", G::Branch, 0xF8 }, { "bnt", G::Branch, 0xF9 }, { "blt", G::Branch, 0xFA },
    { "bge", G::Branch, 0xFB }, { "ble", G::Branch, 0xFC }, { "bgt", G::Branch, 0xFD },
    { "bls", G::Branch, 0xFE }, { "bhi", G::Branch, 0xFF }, { "bra", G::Branch, 0x60 },
    // own operand syntax
    { "jmp", G::Own, 0 }, { "fils", G::Own, 0 }, { "filsw", G::Own, 0 },
    // one operand, then possibly "," and a label
    { "bbc", G::First, 0 }, { "bbs", G::First, 0 }, { "sbbs", G::First, 0 },
    { "dbnz", G::First, 0 }, { "dbnzw", G::First, 0 }, { "dwbnz", G::First, 0 },
    // a second operand when "," follows
    { "andw", G::One, 0 }, { "addc", G::One, 0 }, { "adddc", G::One, 0 }, { "addw", G::One, 0 },
    { "asrw", G::One, 0 }, { "clrb", G::One, 0 }, { "cmp", G::One, 0 }, { "cmpw", G::One, 0 },
    { "dec", G::One, 0 }, { "decw", G::One, 0 }, { "decl", G::One, 0 },
    { "divu", G::One, 0 }, { "div", G::One, 0 }, // their accumulator forms take one operand
    { "inc", G::One, 0 }, { "incw", G::One, 0 }, { "incl", G::One, 0 },
    { "lslw", G::One, 0 }, { "lsrw", G::One, 0 },
    { "mulu", G::One, 0 }, { "muluw", G::One, 0 }, { "mul", G::One, 0 }, { "mulw", G::One, 0 },
    { "not", G::One, 0 }, { "notw", G::One, 0 }, { "neg", G::One, 0 }, { "negw", G::One, 0 },
    { "orw", G::One, 0 }, { "rolc", G::One, 0 }, { "rorc", G::One, 0 },
    { "setb", G::One, 0 }, { "subw", G::One, 0 }, { "subc", G::One, 0 }, { "subdc", G::One, 0 },
    { "xorw", G::One, 0 },
    // two operands
    { "and", G::Two, 0 }, { "andl", G::Two, 0 }, { "add", G::Two, 0 }, { "addcw", G::Two, 0 },
    { "addl", G::Two, 0 }, { "asr", G::Two, 0 }, { "asrl", G::Two, 0 },
    { "cmpl", G::Two, 0 }, { "cbne", G::Two, 0 }, { "cbnew", G::Two, 0 }, { "cwbne", G::Two, 0 },
    { "divuw", G::Two, 0 }, { "divw", G::Two, 0 },
    { "lsl", G::Two, 0 }, { "lsr", G::Two, 0 }, { "lsll", G::Two, 0 }, { "lsrl", G::Two, 0 },
    { "movb", G::Two, 0 }, { "movn", G::Two, 0 }, { "mov", G::Two, 0 }, { "movw", G::Two, 0 },
    { "movl", G::Two, 0 }, { "movx", G::Two, 0 }, { "nrml", G::Two, 0 },
    { "or", G::Two, 0 }, { "orl", G::Two, 0 }, { "sub", G::Two, 0 }, { "subcw", G::Two, 0 },
    { "subl", G::Two, 0 }, { "xor", G::Two, 0 }, { "xorl", G::Two, 0 }, { "xch", G::Two, 0 },
    { "xchw", G::Two, 0 },
};

struct Row {
    std::string_view mnemonic;
    std::string_view operands; // patterns separated by ","
    std::string_view bytes;    // see the notation in the header
};

// clang-format off
constexpr Row kRows[] = {
    // byte arithmetic and logic
    { "add",  "a,#",  "30 i8" },  { "add",  "a,r", "74 00+n" },    { "add",  "a,[]", "74 1F rd8" },
    { "add",  "r,a",  "75 00+n" },   { "add",  "[],a", "75 1F wr8" },
    { "sub",  "a,#",  "31 i8" },  { "sub",  "a,r", "74 20+n" }, { "sub",  "a,[]", "74 3F rd8" },
    { "sub",  "r,a",  "75 20+n" },{ "sub",  "[],a", "75 3F wr8" },
    { "addc", "a",    "22" },     { "addc", "a,r", "74 40+n" }, { "addc", "a,[]", "74 5F rd8" },
    { "subc", "a",    "32" },     { "subc", "a,r", "75 40+n" }, { "subc", "a,[]", "75 5F rd8" },
    { "cmp",  "a",    "23" },     { "cmp",  "a,#", "33 i8" },   { "cmp",  "a,r", "74 60+n" },
    { "cmp",  "a,[]", "74 7F rd8" },
    { "and",  "a,#",  "34 i8" },  { "and",  "a,r", "74 80+n" }, { "and",  "a,[]", "74 9F rd8" },
    { "and",  "r,a",  "75 80+n" },{ "and",  "[],a", "75 9F wr8" },
    { "or",   "a,#",  "35 i8" },  { "or",   "a,r", "74 A0+n" }, { "or",   "a,[]", "74 BF rd8" },
    { "or",   "r,a",  "75 A0+n" },{ "or",   "[],a", "75 BF wr8" },
    { "xor",  "a,#",  "36 i8" },  { "xor",  "a,r", "74 C0+n" }, { "xor",  "a,[]", "74 DF rd8" },
    { "xor",  "r,a",  "75 C0+n" },{ "xor",  "[],a", "75 DF wr8" },
    { "adddc", "a",   "02" },     { "subdc", "a",  "12" },

    // word arithmetic and logic
    { "addw", "a",    "28" },     { "addw", "a,#", "38 i16" },  { "addw", "a,rw", "76 00+n" },
    { "addw", "a,[]", "76 1F rd16" }, { "addw", "rw,a", "77 00+n" }, { "addw", "[],a", "77 1F wr16" },
    { "subw", "a",    "29" },     { "subw", "a,#", "39 i16" },  { "subw", "a,rw", "76 20+n" },
    { "subw", "a,[]", "76 3F rd16" }, { "subw", "rw,a", "77 20+n" }, { "subw", "[],a", "77 3F wr16" },
    { "addcw", "a,rw", "76 40+n" }, { "addcw", "a,[]", "76 5F rd16" },
    { "subcw", "a,rw", "77 40+n" }, { "subcw", "a,[]", "77 5F rd16" },
    { "cmpw", "a",    "2B" },     { "cmpw", "a,#", "3B i16" },  { "cmpw", "a,rw", "76 60+n" },
    { "cmpw", "a,[]", "76 7F rd16" },
    { "andw", "a",    "2C" },     { "andw", "a,#", "3C i16" },  { "andw", "a,rw", "76 80+n" },
    { "andw", "a,[]", "76 9F rd16" }, { "andw", "rw,a", "77 80+n" }, { "andw", "[],a", "77 9F wr16" },
    { "orw",  "a",    "2D" },     { "orw",  "a,#", "3D i16" },  { "orw",  "a,rw", "76 A0+n" },
    { "orw",  "a,[]", "76 BF rd16" }, { "orw",  "rw,a", "77 A0+n" }, { "orw",  "[],a", "77 BF wr16" },
    { "xorw", "a",    "2E" },     { "xorw", "a,#", "3E i16" },  { "xorw", "a,rw", "76 C0+n" },
    { "xorw", "a,[]", "76 DF rd16" }, { "xorw", "rw,a", "77 C0+n" }, { "xorw", "[],a", "77 DF wr16" },

    // long arithmetic and logic
    { "addl", "a,#",  "18 i32" }, { "addl", "a,rl", "70 00+2n" },   { "addl", "a,[]", "70 1F rd32" },
    { "subl", "a,#",  "19 i32" }, { "subl", "a,rl", "70 20+2n" },{ "subl", "a,[]", "70 3F rd32" },
    { "cmpl", "a,#",  "1B i32" }, { "cmpl", "a,rl", "70 60+2n" },{ "cmpl", "a,[]", "70 7F rd32" },
    { "andl", "a,rl", "70 80+2n" }, { "andl", "a,[]", "70 9F rd32" },
    { "orl",  "a,rl", "70 A0+2n" }, { "orl",  "a,[]", "70 BF rd32" },
    { "xorl", "a,rl", "70 C0+2n" }, { "xorl", "a,[]", "70 DF rd32" },

    // multiply and divide; the divide forms leave the remainder in their operand
    { "mulu",  "a", "27" },    { "mulu",  "a,r",  "78 00+n" },    { "mulu",  "a,[]", "78 1F rd8" },
    { "muluw", "a", "2F" },    { "muluw", "a,rw", "78 20+n" }, { "muluw", "a,[]", "78 3F rd16" },
    { "mul",   "a", "6F 78" }, { "mul",   "a,r",  "78 40+n" }, { "mul",   "a,[]", "78 5F rd8" },
    { "mulw",  "a", "6F 79" }, { "mulw",  "a,rw", "78 60+n" }, { "mulw",  "a,[]", "78 7F rd16" },
    { "divu",  "a", "26" },    { "divu",  "a,r",  "78 80+n" }, { "divu",  "a,[]", "78 9F wr8" },
    { "divuw", "a,rw", "78 A0+n" }, { "divuw", "a,[]", "78 BF wr16" },
    { "div",   "a", "6F 7A" }, { "div",   "a,r",  "78 C0+n" }, { "div",   "a,[]", "78 DF wr8" },
    { "divw",  "a,rw", "78 E0+n" }, { "divw",  "a,[]", "78 FF wr16" },

    // shifts by r0
    { "asr",  "a,r0", "6F 2E" }, { "lsl",  "a,r0", "6F 2C" }, { "lsr",  "a,r0", "6F 2F" },
    { "asrl", "a,r0", "6F 1E" }, { "lsll", "a,r0", "6F 1C" }, { "lsrl", "a,r0", "6F 1F" },
    { "nrml", "a,r0", "6F 2D" },
    { "asrw", "a,r0", "6F 0E" }, { "lslw", "a,r0", "6F 0C" }, { "lsrw", "a,r0", "6F 0F" },
    { "asrw", "a", "0E" },       { "lslw", "a", "0C" },       { "lsrw", "a", "0F" },

    // one operand; the memory forms write it
    { "inc",  "r",  "72 40+n" },  { "inc",  "[]", "72 5F wr8" },
    { "dec",  "r",  "72 60+n" },  { "dec",  "[]", "72 7F wr8" },
    { "incw", "rw", "73 40+n" },  { "incw", "[]", "73 5F wr16" },
    { "decw", "rw", "73 60+n" },  { "decw", "[]", "73 7F wr16" },
    { "incl", "rl", "71 40+2n" }, { "incl", "[]", "71 5F wr32" },
    { "decl", "rl", "71 60+2n" }, { "decl", "[]", "71 7F wr32" },
    { "neg",  "a", "03" },    { "neg",  "r",  "75 60+n" }, { "neg",  "[]", "75 7F wr8" },
    { "negw", "a", "0B" },    { "negw", "rw", "77 60+n" }, { "negw", "[]", "77 7F wr16" },
    { "not",  "a", "37" },    { "not",  "r",  "75 E0+n" }, { "not",  "[]", "75 FF wr8" },
    { "notw", "a", "3F" },    { "notw", "rw", "77 E0+n" }, { "notw", "[]", "77 FF wr16" },
    { "rolc", "a", "6F 07" }, { "rolc", "r",  "72 00+n" },    { "rolc", "[]", "72 1F wr8" },
    { "rorc", "a", "6F 17" }, { "rorc", "r",  "72 20+n" }, { "rorc", "[]", "72 3F wr8" },

    // byte moves
    { "mov", "a,#",     "42 i8" },
    { "mov", "a,r",     "80+n" },
    { "mov", "a,[]",    "52|50|40 rd8" },
    { "mov", "a,@a",    "6F 05" },
    { "mov", "a,@rw",   "72 88+n" },  { "mov", "a,@rw+", "72 8C+n" }, { "mov", "a,@rw+d", "72 90+n d" },
    { "mov", "r,a",     "90+n" },
    { "mov", "[],a",    "53|51|41 wr8" },
    { "mov", "@a,ah",   "6F 15" },
    { "mov", "@rw,a",   "72 A8+n" },  { "mov", "@rw+,a", "72 AC+n" }, { "mov", "@rw+d,a", "72 B0+n d" },
    { "mov", "r,#",     "A0+n i8" },
    { "mov", "r,r",     "7A 00+32n+m" },
    { "mov", "r,[]",    "7A 1F+32n rd8" },
    { "mov", "[],#",    "71 DF wr8 i8" },
    { "mov", "[],r",    "7C 1F+32n wr8" },

    // word moves
    { "movw", "a,#",     "4A i16" },
    { "movw", "a,rw",    "88+n" },
    { "movw", "a,[]",    "5A|58|48 rd16" },
    { "movw", "a,@a",    "6F 0D" },
    { "movw", "a,@rw",   "73 88+n" }, { "movw", "a,@rw+", "73 8C+n" }, { "movw", "a,@rw+d", "B8+n d" },
    { "movw", "rw,a",    "98+n" },
    { "movw", "[],a",    "5B|59|49 wr16" },
    { "movw", "@a,ah",   "6F 1D" },
    { "movw", "@rw,a",   "73 A8+n" }, { "movw", "@rw+,a", "73 AC+n" }, { "movw", "@rw+d,a", "C8+n d" },
    { "movw", "rw,#",    "A8+n i16" },
    { "movw", "rw,rw",   "7B 00+32n+m" },
    { "movw", "rw,[]",   "7B 1F+32n rd16" },
    { "movw", "[],#",    "73 DF wr16 i16" },
    { "movw", "[],rw",   "7D 1F+32n wr16" },

    // long moves
    { "movl", "a,#",     "4B i32" },
    { "movl", "a,rl",    "71 80+2n" },
    { "movl", "a,[]",    "71 9F rd32" },
    { "movl", "a,@rw",   "71 88+n" }, { "movl", "a,@rw+", "71 8C+n" }, { "movl", "a,@rw+d", "71 90+n d" },
    { "movl", "rl,a",    "71 A0+2n" },
    { "movl", "[],a",    "71 BF wr32" },
    { "movl", "@rw,a",   "71 A8+n" }, { "movl", "@rw+,a", "71 AC+n" }, { "movl", "@rw+d,a", "71 B0+n d" },

    // sign-extending byte moves; there is no short post-increment form
    { "movx", "a,#",     "43 i8" },
    { "movx", "a,r",     "B0+n" },
    { "movx", "a,[]",    "57 rd8" },
    { "movx", "a,@a",    "6F 16" },
    { "movx", "a,@rw",   "C0+n 00" },
    { "movx", "a,@rw+d", "C0+n d" },

    // exchanges
    { "xch",  "a,r",    "72 E0+n" },  { "xch",  "a,[]",  "72 FF wr8" },
    { "xch",  "r,r",    "7E 00+32n+m" }, { "xch",  "r,[]",  "7E 1F+32n wr8" },
    { "xchw", "a,rw",   "73 E0+n" },  { "xchw", "a,[]",  "73 FF wr16" },
    { "xchw", "rw,rw",  "7F 00+32n+m" }, { "xchw", "rw,[]", "7F 1F+32n wr16" },

    // bits
    { "movb", "a,[]",  "6C 18|00|08 rd1" },
    { "movb", "[],a",  "6C 38|20|28 wr1" },
    { "clrb", "[]",    "6C 58|40|48 wr1" },
    { "setb", "[]",    "6C 78|60|68 wr1" },
    { "bbc",  "[]",    "6C 98|80|88 rd1 rel" },
    { "bbs",  "[]",    "6C B8|A0|A8 rd1 rel" },
    { "sbbs", "[]",    "6C F8 wr1 rel" },

    // compare and branch: operand, immediate, then the displacement
    { "cbne",  "a,#",  "2A i8 rel" },
    { "cbne",  "r,#",  "70 E0+n i8 rel" },
    { "cbne",  "[],#", "70 FF rd8 i8 rel" },
    { "cwbne", "a,#",  "3A i16 rel" },
    { "cwbne", "rw,#", "70 40+n i16 rel" },
    { "cwbne", "[],#", "70 5F rd16 i16 rel" },
    { "cbnew", "a,#",  "3A i16 rel" },
    { "cbnew", "rw,#", "70 40+n i16 rel" },
    { "cbnew", "[],#", "70 5F rd16 i16 rel" },

    // decrement and branch
    { "dbnz",  "r",  "74 E0+n rel" }, { "dbnz",  "[]", "74 FF wr8 rel" },
    { "dwbnz", "rw", "76 E0+n rel" }, { "dwbnz", "[]", "76 FF wr16 rel" },
    { "dbnzw", "rw", "76 E0+n rel" }, { "dbnzw", "[]", "76 FF wr16 rel" },
};
// clang-format on

[[noreturn]] void badRow(const Row& row, std::string_view why)
{
    throw Error("instruction table: " + std::string(row.mnemonic) + " " + std::string(row.operands) + " \"" +
                std::string(row.bytes) + "\": " + std::string(why));
}

Pattern parsePattern(const Row& row, std::string_view p)
{
    static const std::map<std::string_view, Pattern> patterns = {
        { "a", Pattern::Acc },     { "ah", Pattern::AccHigh }, { "@a", Pattern::AtAcc },
        { "r", Pattern::R },       { "r0", Pattern::R0 },      { "rw", Pattern::RW },
        { "rl", Pattern::RL },     { "@rw", Pattern::Ind },    { "@rw+", Pattern::Inc },
        { "@rw+d", Pattern::Disp },{ "[]", Pattern::Mem },     { "#", Pattern::Imm },
    };
    auto it = patterns.find(p);
    if (it == patterns.end())
        badRow(row, "unknown operand pattern");
    return it->second;
}

int hexValue(const Row& row, std::string_view digits)
{
    if (digits.size() != 2)
        badRow(row, "bad byte");
    int v = 0;
    for (char c : digits) {
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0)
            badRow(row, "bad byte");
        v = v * 16 + d;
    }
    return v;
}

ByteStep parseStep(const Row& row, std::string_view word)
{
    static const std::map<std::string_view, ByteStep> named = [] {
        std::map<std::string_view, ByteStep> m;
        const std::pair<std::string_view, Access> widths[] = {
            { "1", Access::Bit }, { "8", Access::Byte }, { "16", Access::Word }, { "32", Access::Long }
        };
        static const std::string_view readNames[] = { "rd1", "rd8", "rd16", "rd32" };
        static const std::string_view writeNames[] = { "wr1", "wr8", "wr16", "wr32" };
        for (std::size_t i = 0; i < 4; ++i) {
            ByteStep s;
            s.kind = ByteStep::Address;
            s.access = widths[i].second;
            m[readNames[i]] = s;
            s.writes = true;
            m[writeNames[i]] = s;
        }
        ByteStep s;
        s.kind = ByteStep::Imm8; m["i8"] = s;
        s.kind = ByteStep::Imm16; m["i16"] = s;
        s.kind = ByteStep::Imm32; m["i32"] = s;
        s.kind = ByteStep::Displacement; m["d"] = s;
        s.kind = ByteStep::Relative; m["rel"] = s;
        return m;
    }();
    if (auto it = named.find(word); it != named.end())
        return it->second;

    ByteStep s;
    std::string_view head = word.substr(0, word.find('+'));
    std::string_view reg = head.size() < word.size() ? word.substr(head.size()) : std::string_view();
    if (reg == "+n") s.reg = ByteStep::AddN;
    else if (reg == "+2n") s.reg = ByteStep::Add2N;
    else if (reg == "+32n") s.reg = ByteStep::Add32N;
    else if (reg == "+32n+m") s.reg = ByteStep::Add32NM;
    else if (!reg.empty()) badRow(row, "bad register notation");
    if (head.size() == 8 && head[2] == '|' && head[5] == '|') {
        s.hasShort = true;
        s.value = uint8_t(hexValue(row, head.substr(0, 2)));
        s.ioValue = uint8_t(hexValue(row, head.substr(3, 2)));
        s.directValue = uint8_t(hexValue(row, head.substr(6, 2)));
    } else {
        s.value = uint8_t(hexValue(row, head));
    }
    return s;
}

std::vector<InstructionForm> parseRows()
{
    std::vector<InstructionForm> forms;
    for (const Row& row : kRows) {
        InstructionForm f;
        f.mnemonic = row.mnemonic;
        if (!findMnemonic(row.mnemonic))
            badRow(row, "mnemonic missing from the mnemonic list");
        std::string_view ops = row.operands;
        const std::size_t comma = ops.find(',');
        f.first = parsePattern(row, ops.substr(0, comma));
        if (comma != std::string_view::npos)
            f.second = parsePattern(row, ops.substr(comma + 1));
        std::string_view bytes = row.bytes;
        while (!bytes.empty()) {
            const std::size_t blank = bytes.find(' ');
            f.steps.push_back(parseStep(row, bytes.substr(0, blank)));
            bytes = blank == std::string_view::npos ? std::string_view() : bytes.substr(blank + 1);
        }
        forms.push_back(std::move(f));
    }
    return forms;
}

} // namespace

const MnemonicInfo* findMnemonic(std::string_view name)
{
    static const std::unordered_map<std::string_view, const MnemonicInfo*> index = [] {
        std::unordered_map<std::string_view, const MnemonicInfo*> m;
        for (const MnemonicInfo& info : kMnemonics)
            m[info.name] = &info;
        return m;
    }();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

const std::vector<InstructionForm>& instructionForms()
{
    static const std::vector<InstructionForm> forms = parseRows();
    return forms;
}

const std::vector<const InstructionForm*>& formsOf(std::string_view mnemonic)
{
    static const std::unordered_map<std::string_view, std::vector<const InstructionForm*>> index = [] {
        std::unordered_map<std::string_view, std::vector<const InstructionForm*>> m;
        for (const InstructionForm& f : instructionForms())
            m[f.mnemonic].push_back(&f);
        return m;
    }();
    static const std::vector<const InstructionForm*> none;
    auto it = index.find(mnemonic);
    return it == index.end() ? none : it->second;
}

} // namespace qx
