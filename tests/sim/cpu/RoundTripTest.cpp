// What the assembler writes disassembles to what was written: every form of
// the assembler's encoding table (each short address form on its own), the
// fixed and branch mnemonics and the hand-coded forms, assembled from source
// spelled the way the disassembler prints, then disassembled and compared as
// text and length.

#include "Disassembler.h"

#include "Hex.h"
#include "InstructionForms.h"
#include "SymbolTable.h"
#include "TCompiler.h"
#include "TImages.h"
#include "TResource.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace qx;

namespace {

constexpr int kDpr = 6; // direct page while assembling and disassembling

struct Written {
    std::vector<cpu::DisasmLine> lines;
    int32_t bytes = 0;
    int32_t label = 0; // address of the label "t" after the source
};

// Assembles the source followed by the label "t" and disassembles what it wrote.
Written roundTrip(const std::string& source)
{
    TImages images;
    SymbolTable globals;
    ResourceTable resources;
    TCompiler c(images, globals, resources);
    c.setRegisterBank(0);
    c.setDataPage(kDpr);
    TEPROM& code = images.code();
    c.Assemble(nullptr, { "\t" + source, "t:" });
    Written w;
    w.bytes = code.used();
    w.label = code.wrPtr;
    const cpu::ImageBytes bytes(uint32_t(code.base), code.bytes());
    w.lines = cpu::Disassembler::range(bytes, uint32_t(code.base), uint32_t(code.wrPtr), kDpr);
    return w;
}

// Width of a mnemonic's operation, as its last letter says.
int widthOf(std::string_view m)
{
    if (m == "mul" || m == "lsl" || m == "movb") // byte operations ending in b or l
        return 8;
    if (m == "cwbne" || m == "cbnew" || m == "dwbnz" || m == "dbnzw")
        return 16;
    if (m.back() == 'w')
        return 16;
    if (m.back() == 'l')
        return 32;
    return 8;
}

// The memory operands a form can take: every short form gets its own address.
std::vector<std::string> memoryTexts(const InstructionForm& f)
{
    bool bit = false, shortForms = false;
    for (const ByteStep& s : f.steps) {
        bit = bit || (s.kind == ByteStep::Address && s.access == Access::Bit);
        shortForms = shortForms || s.hasShort;
    }
    const std::string suffix = bit ? ":3]" : "]";
    std::vector<std::string> out = { "[0x0700" + suffix };
    if (shortForms) {
        out.push_back("[0x0040" + suffix);                                  // I/O
        out.push_back("[0x" + hexText(uint32_t(kDpr * 256 + 0x45), 4) + suffix); // direct page
    }
    return out;
}

std::string operandText(Pattern p, const InstructionForm& f, bool first)
{
    const int width = widthOf(f.mnemonic);
    switch (p) {
    case Pattern::Acc: return width == 8 ? "a" : width == 16 ? "wa" : "xwa";
    case Pattern::AccHigh: return width == 8 ? "ah" : "wah";
    case Pattern::AtAcc: return "@a";
    case Pattern::R: return first ? "r4" : "r1";
    case Pattern::R0: return "r0";
    case Pattern::RW: return first ? "rw4" : "rw1";
    case Pattern::RL: return first ? "rl2" : "rl0";
    case Pattern::Ind: return "@rw1";
    case Pattern::Inc: return "@rw1+";
    case Pattern::Disp: return "@rw1+4";
    case Pattern::Imm: {
        for (const ByteStep& s : f.steps) {
            if (s.kind == ByteStep::Imm16)
                return "#0x1234";
            if (s.kind == ByteStep::Imm32)
                return "#0x12345678";
        }
        return "#0x7E";
    }
    default: return "?";
    }
}

// Mnemonics the disassembler spells differently (aliases of one encoding).
const std::map<std::string, std::string> kCanonical = {
    { "cbnew", "cwbne" }, { "dbnzw", "dwbnz" }, { "beq", "bz" }, { "bne", "bnz" }, { "blo", "bc" }, { "bhs", "bnc" },
};

std::string canonical(const std::string& text)
{
    const std::size_t blank = text.find(' ');
    const std::string m = text.substr(0, blank);
    auto it = kCanonical.find(m);
    return it == kCanonical.end() ? text : it->second + (blank == std::string::npos ? "" : text.substr(blank));
}

void expectOneInstruction(const std::string& source, const std::string& expected)
{
    SCOPED_TRACE(source);
    const Written w = roundTrip(source);
    ASSERT_EQ(w.lines.size(), 1u) << "bytes written: " << w.bytes;
    const cpu::DisasmLine& l = w.lines.front();
    EXPECT_TRUE(l.known);
    EXPECT_EQ(int32_t(l.bytes.size()), w.bytes);
    EXPECT_EQ(l.text, expected);
}

TEST(RoundTrip, EveryFormOfTheEncodingTable)
{
    int checked = 0;
    for (const InstructionForm& f : instructionForms()) {
        bool relative = false;
        for (const ByteStep& s : f.steps)
            relative = relative || s.kind == ByteStep::Relative;
        std::vector<std::string> firsts = { "" }, seconds = { "" };
        if (f.first == Pattern::Mem)
            firsts = memoryTexts(f);
        else if (f.first != Pattern::None)
            firsts = { operandText(f.first, f, true) };
        if (f.second == Pattern::Mem)
            seconds = memoryTexts(f);
        else if (f.second != Pattern::None)
            seconds = { operandText(f.second, f, false) };
        for (const std::string& a : firsts) {
            for (const std::string& b : seconds) {
                std::string source = std::string(f.mnemonic), expected;
                if (!a.empty())
                    source += " " + a;
                if (!b.empty())
                    source += "," + b;
                expected = canonical(source);
                // A bare address is 32 bits wide; a second operand of an
                // operation on bytes or words carries its width as a note.
                if (f.second == Pattern::Mem && b.find(':') == std::string::npos && !f.mnemonic.starts_with("mov"))
                    source.insert(source.rfind('[') + 1, "<" + std::to_string(widthOf(f.mnemonic)) + ">");
                // "movx a,@rwN" is the displacement form with displacement 0.
                if (f.mnemonic == "movx" && f.second == Pattern::Ind)
                    expected += "+0";
                if (relative) {
                    source += ",t";
                    const Written w = roundTrip(source);
                    expected += ",0x" + hexText(uint32_t(w.label), 6);
                }
                expectOneInstruction(source, expected);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 250);
}

TEST(RoundTrip, FixedAndBranchMnemonics)
{
    for (const char* m : { "reti", "ext", "extw", "zext", "zextw", "swap", "swapw", "ncc" })
        expectOneInstruction(m, m);
    for (const char* m : { "bz", "beq", "bnz", "bne", "bc", "blo", "bnc", "bhs", "bn", "bp", "bv", "bnv", "bt", "bnt",
                           "blt", "bge", "ble", "bgt", "bls", "bhi", "bra" }) {
        const std::string source = std::string(m) + " t";
        expectOneInstruction(source, canonical(m) + " 0x" + hexText(uint32_t(roundTrip(source).label), 6));
    }
}

TEST(RoundTrip, HandCodedForms)
{
    struct Case {
        const char* source;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        { "movn a,#7", { "movn a,#0x07" } },
        { "mov a,#5", { "movn a,#0x05" } },
        { "movb a,#1", { "mov a,#0xFF" } },
        { "jmp t", { "jmp 0xFE0005" } },
        { "jmp @a", { "jmp @a" } },
        { "jmp @rw5", { "jmp @rw5" } },
        { "fils dtb", { "fils dtb" } },
        { "filsw dtb", { "filsw dtb" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const Written w = roundTrip(c.source);
        std::vector<std::string> texts;
        for (const cpu::DisasmLine& l : w.lines)
            texts.push_back(l.text);
        EXPECT_EQ(texts, c.texts);
    }

    // The bank and page loads of compilation.
    TImages images;
    SymbolTable globals;
    ResourceTable resources;
    TCompiler c(images, globals, resources);
    c.LoadRegisterBank(4);
    c.LoadDataPage(0x12);
    c.LoadDataPage(3);
    TEPROM& code = images.code();
    const cpu::ImageBytes bytes(uint32_t(code.base), code.bytes());
    std::vector<std::string> texts;
    for (const cpu::DisasmLine& l : cpu::Disassembler::range(bytes, uint32_t(code.base), uint32_t(code.wrPtr)))
        texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string> { "mov rp,#0x04", "mov a,#0x12", "mov dpr,a", "movn a,#0x03",
                                                 "mov dpr,a" }));
}

} // namespace
