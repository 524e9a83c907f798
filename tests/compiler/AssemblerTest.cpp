// The assembler's source language: the start of a fragment, labels, names
// and items, forward references, directives, resources, the preprocessor,
// the listing and the error path.

#include "AsmFixture.h"

#include "Cp1250.h"

#include <gtest/gtest.h>

namespace qx::test {
namespace {

std::string zeros(int n)
{
    std::string out = ".data.b 0";
    for (int i = 1; i < n; ++i)
        out += ",0";
    return out;
}

struct Case {
    const char* source;
    const char* expected; // bytes, or the message without position
};

// Each source in a fresh world with `owner`; bytes or the error's message.
void expectResults(std::initializer_list<Case> cases, FakeOwner* owner = nullptr)
{
    for (const Case& c : cases) {
        AsmWorld w;
        std::string result;
        try {
            result = w.code(c.source, owner);
        } catch (const Error& e) {
            result = bare(e.message());
        }
        EXPECT_EQ(result, c.expected) << c.source;
    }
}

// --- start of a fragment

TEST(Assembler, EmptySourceChangesNothing)
{
    AsmWorld w(3);
    EXPECT_EQ(w.code(""), "");
    EXPECT_EQ(w.compiler.registerBank(), 3);
    EXPECT_TRUE(w.listing.empty());
}

TEST(Assembler, RegisterBankAndTickFollowTheFragmentText)
{
    AsmWorld w(0);
    EXPECT_EQ(w.code("movl xwa,Tick"), "71 82"); // rl1 of the even bank
    EXPECT_EQ(w.listing.back(), "FE0002 71 82\t\t\t\tmovl xwa,Tick=rl1");
    // Naming rl1 anywhere, even in a comment, moves to the odd bank, where
    // the millisecond counter is read from memory instead.
    EXPECT_EQ(w.code("movl xwa,Tick ; not rl1"), "0A 01 71 9F 00 06");
    EXPECT_EQ(w.compiler.registerBank(), 1);
    EXPECT_EQ(w.code("movw wa,rw0"), "0A 00 88");
    EXPECT_EQ(w.error("movl Tick,xwa"), " R:1 C:10 Tick can't be written");

    // The bank saved by .userbank is the base of the next fragment.
    EXPECT_EQ(w.code(".userbank 6\nmov a,#1"), "0A 06 D1");
    EXPECT_EQ(w.compiler.savedUserBank(), 0);
    EXPECT_EQ(w.code("mov a,#2"), "0A 00 D2");
    EXPECT_EQ(w.compiler.savedUserBank(), -1);
    EXPECT_EQ(w.code(".userbank 5\n.systembank"), "0A 05 0A 00");

    AsmWorld unloaded(-1);
    EXPECT_EQ(unloaded.error("reti"), " R:1 C:1 RP out of range:-2");
    AsmWorld noCode;
    noCode.compiler.setCodeImage(nullptr);
    EXPECT_EQ(bare(noCode.error("reti")), "No Code memory specified");
}

TEST(Assembler, RegisterLoadsBetweenFragments)
{
    AsmWorld w(0);
    TCompiler& c = w.compiler;
    c.LoadDataPage(6);
    c.LoadDataPage(6);
    c.LoadDataPage(0x20);
    c.LoadRegisterBank(4);
    c.LoadRegisterBank(4);
    EXPECT_EQ(AsmWorld::bytes(w.images.code(), 0xFE0002, w.images.code().wrPtr), "D6 6F 14 42 20 6F 14 0A 04");
    const std::vector<std::string> listing = {
        "FE0002 D6\t\t\t\tmov a,#0x06", "FE0003 6F 14\t\t\t\tmov dpr,a",  "FE0005 42 20\t\t\t\tmov a,#0x20",
        "FE0007 6F 14\t\t\t\tmov dpr,a",  "FE0009 0A 04\t\t\t\tmov rp,#4",
    };
    EXPECT_EQ(w.listing, listing);
    EXPECT_EQ(c.dataPage(), 0x20);
    for (int32_t bad : { 0, 256 }) {
        try {
            c.LoadDataPage(bad);
            ADD_FAILURE() << bad;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), "DPR out of range:" + std::to_string(bad));
        }
    }
    EXPECT_THROW(c.LoadRegisterBank(16), Error);
}

// --- labels, .equ and forward references

TEST(Assembler, LabelsAndEqu)
{
    expectResults({
        { "x: .equ 5\nmov a,#x", "D5" },
        { "x:\n.equ 300\nmovw wa,#x", "4A 2C 01" },
        { "x: mov a,#1\nx: mov a,#2", "Duplicitni navesti:x" },
        { "x: mov a,#1\n#begin\nx: mov a,#2", "D1 D2" },
        { ".equ 5", "Missing label for .equ" },
        { "x: mov a,#1\n.equ 6", "Missing label for .equ" },
        { "x: .equ y", "Unknown symbol:y" },
        { "bra y\n#begin\ny: reti", "Unknown label:y[FE0003]" },
        { "bra nowhere", "Unknown label:nowhere[FE0003]" },
    });
    AsmWorld w;
    EXPECT_EQ(w.code("x: mov a,#1"), "D1");
    EXPECT_EQ(w.code("x: mov a,#2"), "D2"); // a new fragment, a new label table
}

TEST(Assembler, ForwardReferences)
{
    expectResults({
        // pending addresses keep the 16-bit form and are patched at the end
        { "mov a,[v]\nv: .equ 0x650", "52 50 06" },
        { "mov a,[v]\nv: .equ 0x40", "52 40 00" },
        { "setb [v:2]\nv: .equ 0x650", "6C 7A 50 06" },
        { "mov a,[v]\nv: .equ 0x300", "Bad byte addr: 0x0300" },
        { "mov a,#v\nv: .equ 7", "42 07" },
        { ".data.w v\nv: .equ 0x1234", "34 12" },
        { ".data.b v\nv: .equ 300", "Not in byte:300" },
        { ".data.l a,b\na: .equ 1\nb: .equ 2", "01 00 00 00 02 00 00 00" },
        { "mov [f1],#f2", "Too many unknown names" },
        { "mov a,#f1+f2", "Name search with not defined flag:f2" },
        { ".align q", "Unknown symbol:q" },
        { "jmp l\n.data.b 1\nl:", "62 06 00 01" },
    });
}

TEST(Assembler, RelativeRangeAndSegments)
{
    // The displacement counts from the byte after it: 127 forward and 128
    // back are the limits.
    EXPECT_EQ(AsmWorld().code("bra l\n" + zeros(127) + "\nl:").substr(0, 5), "60 7F");
    EXPECT_EQ(bare(AsmWorld().error("bra l\n" + zeros(128) + "\nl:")),
              "Relative (0xFE0003) out of range(16646147):l");
    EXPECT_EQ(AsmWorld().code("l: " + zeros(126) + "\nbra l").substr(126 * 3), "60 80");
    EXPECT_EQ(bare(AsmWorld().error("l: " + zeros(127) + "\nbra l")),
              "Relative (0xFE0082) out of range(16646274):l");
    // A jump cannot leave its 64 KiB bank.
    EXPECT_EQ(bare(AsmWorld().error(".section const\nfar: .data.b 0\n.section code\njmp far")),
              "Intersegment jmp:far");
}

// --- directives

TEST(Assembler, SectionsDataAndAlignment)
{
    AsmWorld w;
    EXPECT_EQ(w.code(".section const\n.data.w 0x1234\n.section DATA\n.data.b 7,-1\n.section code\nmov a,#1"), "D1");
    EXPECT_EQ(w.images.constants().ReadWord(0xFF4008), 0x1234);
    EXPECT_EQ(w.images.data().ReadWord(0x600), 0xFF07);
    EXPECT_EQ(w.compiler.currentImage(), &w.images.code());
    expectResults({
        { ".data.l -2", "FE FF FF FF" },
        { ".data.w -65536,65535", "00 00 FF FF" },
        { ".data.w 65536", "Not in word:65536" },
        { ".data.b -257", "Not in byte:-257" },
        { ".align 4", "FF FF" },
        { ".data.b 1,2\n.align 4", "01 02" },
        { ".section rom", "Undefined section:rom" },
        { ".foo", " . expected" },
        { ".foo.bar", "Unknown instruction:foo.bar" },
        { "nop", "Unknown instruction:nop" },
    });
}

TEST(Assembler, Vectors)
{
    AsmWorld w;
    EXPECT_EQ(w.code("start: reti\n.vector 5 = start"), "6B");
    EXPECT_EQ(w.images.vectors().ReadLong(0xFEFFE8), int32_t(0xFE000263));
    EXPECT_EQ(w.listing.back(), "FE0003\t\t\t\t[FEFFE8]=FE000263\t.vector 5=start");
    // A taken slot is refused without position.
    EXPECT_EQ(w.error(".vector 5 = 0xFE1000"), "Multiple usage vector 5");
    EXPECT_EQ(bare(w.error(".vector 6 0xFE1000")), " = expected");
}

TEST(Assembler, PublicLocalAndGlobalSymbols)
{
    AsmWorld w;
    FakeOwner owner;
    FakeItem& x = owner.add("x", 8, 0x650);
    EXPECT_EQ(w.code("l: .equ 9\n.public l\n.local _x,l\n.global l", &owner), "");
    ASSERT_TRUE(owner.publics.find("l"));
    EXPECT_EQ(owner.publics.find("l")->value, 9);
    ASSERT_TRUE(owner.sheet.find("_x"));
    EXPECT_EQ(owner.sheet.find("_x")->item, &x);
    EXPECT_EQ(w.globals.find("l")->value, 9);
    // The tables serve later fragments: the element's own, and everyone's.
    EXPECT_EQ(w.code("mov a,#l", &owner), "D9");
    EXPECT_EQ(w.code("#ifdef l\nmov a,#l\n#endif"), "D9");

    expectResults({
        { ".public l", "No Prvek for .public" },
        { ".local l", "Undefined Schema for .local" },
        { ".global l", "Undefined Schema for .local" },
    });
    FakeOwner other;
    expectResults({
        { ".public zz", "Symbol for .public zz not defined" },
        { ".local zz", "Symbol for .local zz not defined" },
        { ".global zz", "Symbol for .global zz not defined" },
    }, &other);
    // A record that stands for an item cannot be read as a plain name.
    FakeItem item;
    w.globals.add({ "y", &item, 0, -1 });
    EXPECT_EQ(w.error("mov a,#y"), "Read of Symbol/Item:y");
}

TEST(Assembler, Resources)
{
    AsmWorld w;
    EXPECT_EQ(w.code(".resource T = <2,5>\n.resource T assign a,b\nmov a,#b"), "D3");
    ASSERT_EQ(w.resources.size(), 1u);
    EXPECT_EQ(w.resources[0].capacity, 4);
    EXPECT_EQ(w.resources[0].used, 2);
    EXPECT_EQ(w.resources[0].taken, (std::vector<int32_t> { 2, 3 }));
    // Assigned names of an element go to its public table.
    FakeOwner owner;
    EXPECT_EQ(w.code(".resource T - [5]\n.resource T assign c\n.resource T + 1", &owner), "");
    EXPECT_EQ(owner.publics.find("c")->value, 4);
    EXPECT_EQ(w.resources[0].capacity, 5);
    EXPECT_EQ(w.resources[0].high, 6);
    EXPECT_EQ(w.code("#ifdefrsc T\nmov a,#1\n#endif\n#ifndefrsc T,U\nmov a,#2\n#endif"), "D1");

    // The three checks after every resource line are raised without position.
    const Case located[] = {
        { ".resource T = 1\n.resource T = 1", "Duplicate resource definition:T" },
        { ".resource U + 1", "Resource U not available" },
        { ".resource T = 1\n.resource T * 2", " unexpected token: *" },
        { ".resource T = <0 3>", " , expected" },
        { ".resource T = <0,3", " > expected" },
        { ".resource T = 5\n.resource T - [1,2", " ] expected" },
    };
    for (const Case& c : located)
        EXPECT_EQ(bare(AsmWorld().error(c.source)), c.expected) << c.source;
    const Case direct[] = {
        { ".resource T = <0,3>\n.resource T assign a,b,c,d,e", " chybí volný T" },
        { ".resource T = 2\n.resource T - 3", "Chybí 1 T" },
        { ".resource T = <0,3>\n.resource T - [1,5]", "T chybná hodnota 5" },
        { ".resource T = <0,3>\n.resource T - [1,1]", "T duplicitní hodnota 1" },
    };
    for (const Case& c : direct)
        EXPECT_EQ(toUtf8(AsmWorld().error(c.source)), c.expected) << c.source;
}

// --- preprocessor

TEST(Assembler, ConditionalAssembly)
{
    expectResults({
        { "#if 1\nmov a,#1\n#else\nmov a,#2\n#endif", "D1" },
        { "#if 0\nmov a,#1\n#else\nmov a,#2\n#endif", "D2" },
        { "#if 1\n#if 0\nmov a,#1\n#else\nmov a,#2\n#endif\nmov a,#3\n#endif", "D2 D3" },
        { "#if 0\n#if 1\nmov a,#1\n#else\nmov a,#2\n#endif\nmov a,#3\n#else\nmov a,#4\n#endif", "D4" },
        { "#if 0\n#ifdef x\n#endif\n#endif\nmov a,#5", "D5" },
        { "#if 3 <= 3\nmov a,#1\n#endif", "D1" },
        { "#if 3 = 3\nmov a,#1\n#endif", "D1" },
        { "#if 3 == 3\nmov a,#1\n#endif", "D1" },
        { "#if 2 != 3\nmov a,#1\n#endif", "D1" },
        { "#if 4 > 3\nmov a,#1\n#endif", "D1" },
        { "#if 2 >= 3\nmov a,#1\n#endif", "" },
        { "#if -1 < 0\nmov a,#1\n#endif", "D1" },
        { "#if 1<<2 = 4\nmov a,#1\n#endif", "D1" },
        { "#if 3 <> 3\n#endif", "Invalid operator:<>" },
        { "#if 3 ! 3\n#endif", "Invalid operator:!" },
        { "#else", "Unexpected #else" },
        { "#endif", "Unexpected #endif" },
        { "#if 0\nmov a,#1", "Missing #endif" },
        { "#if 1\n#stop\n#start\n#endif", "Unexpected #endif" },
        { "#ifdef", "Unexpected end of text" },
        { "#ifdef\nreti", "Unexpected end of text" },
        { "#foo x", "No Prvek for #foo" },
        { "#if q\n#endif", "Unknown symbol:q" },
    });
    FakeOwner owner;
    expectResults({ { "#foo x", "Unknown instruction:foo" } }, &owner);
    EXPECT_EQ(AsmWorld().error("reti\n#error Bad value here"), " R:2 C:7 Bad value here");
}

TEST(Assembler, DefinedNames)
{
    struct {
        std::vector<std::string> defined;
        const char* ifdef;
        const char* ifndef;
    } cases[] = {
        { {}, "", "D2" },
        { { "a" }, "", "" },
        { { "b" }, "", "" },
        { { "a", "b" }, "D1", "" },
    };
    for (const auto& c : cases) {
        AsmWorld w;
        for (const std::string& name : c.defined)
            w.globals.add({ name, nullptr, 0, -1 });
        EXPECT_EQ(w.code("#ifdef a,b\nmov a,#1\n#endif"), c.ifdef);
        EXPECT_EQ(w.code("#ifndef a,b\nmov a,#2\n#endif"), c.ifndef);
    }
    // Labels do not count; an element's items, public and sheet names do.
    FakeOwner owner;
    owner.add("x", 8, 0x650);
    owner.publics.add({ "p", nullptr, 0, -1 });
    owner.sheet.add({ "s", nullptr, 0, -1 });
    expectResults({
        { "l: .equ 1\n#ifdef l\nmov a,#1\n#endif", "" },
        { "#ifdef _x,p,s\nmov a,#1\n#endif", "D1" },
        { "#ifdef x\nmov a,#1\n#endif", "" },
    }, &owner);
}

TEST(Assembler, StopStartAndBegin)
{
    expectResults({
        { "mov a,#1\n#stop\nmov a,#2\n#start\nmov a,#3", "D1 D3" },
        { "mov a,#1\n#stop\nmov a,#2", "D1" },
        { "#stop\nbra l\n#begin\nmov a,#4", "D4" },
        { "bra l\n#begin\nl: reti", "Unknown label:l[FE0003]" },
        { "l: reti\n#begin\nbra l", "Unknown label:l[FE0004]" },
        { "#if 1\n#begin\n#endif", "Unexpected #endif" },
    });
}

TEST(Assembler, ItemConditions)
{
    FakeOwner owner;
    owner.add("u8", 8, 0x650);
    owner.add("s16", 16, 0x652).format = -10;
    FakeItem& unused = owner.add("unused", 8, 0x654);
    unused.isUsed = false;
    unused.isWired = false;
    owner.add("k", 8, 0x4004).isConstant = true;
    expectResults({
        { "#ifused u8,s16\nmov a,#1\n#endif", "D1" },
        { "#ifused u8,unused\nmov a,#1\n#endif", "" },
        { "#ifnused unused\nmov a,#1\n#endif", "D1" },
        { "#ifwired u8\nmov a,#1\n#endif", "D1" },
        { "#ifnwired unused\nmov a,#1\n#endif", "D1" },
        { "#ifconst k\nmov a,#1\n#else\nmov a,#2\n#endif", "D1" },
        { "#ifnconst u8\nmov a,#1\n#endif", "D1" },
        { "#ifsize s16 = -16\nmov a,#1\n#endif", "D1" },
        { "#ifsize s16 = 16\nmov a,#1\n#endif", "" },
        { "#ifwidth s16 = 16\nmov a,#1\n#endif", "D1" },
        { "#ifwidth s16 = -16, u8 <= 8\nmov a,#1\n#endif", "D1" },
        { "#ifsize s16 = -16, u8 > 8\nmov a,#1\n#endif", "" },
        { "#ifsize s16 16\n#endif", "<>!= expected" },
        { "#ifused nope\n#endif", "Unknown item:nope" },
    }, &owner);
    expectResults({ { "#ifused u8\n#endif", "No Prvek for #ifused" }, { "#ifsize u8 = 8\n#endif", "No Prvek for #ifsize" } });
}

// --- items of the owner element

struct ItemOwner : FakeOwner {
    ItemOwner()
    {
        FakeItem& x8 = add("x8", 8, 0x650);
        x8.current = 7;
        add("s16", 16, 0x652).format = -10;
        add("b", 1, 0x654, 2);
        add("u", 8, 0x656).isUsed = false;
        add("arr", 8, 0x660).elements = 4;
        add("in16", 16, 0x670).feeding = AsmFeed { 8, 0, false };
        add("f", 8, 0x680).feeding = AsmFeed { 8, 0, false };
        add("sf", 8, 0x681).feeding = AsmFeed { 8, 0, true };
        add("odd", 0, 0x690);
        add("c16", 16, 0x4010).isConstant = true;
    }
};

TEST(Assembler, ItemNamesAndOperands)
{
    ItemOwner owner;
    expectResults({
        { "mov a,#?x8", "D7" },
        { "mov a,#@s16", "42 10" },
        { "mov a,#$s16", "42 F6" },
        { "movw wa,#_x8", "4A 50 06" },
        { "movw wa,#:_b", "4A A2 32" }, // bit address 0x654 * 8 + 2
        { "mov a,[_u]", "Referenced unused item:E.u" },
        { "#if ?u\n#endif", "Referenced unused item:E.u" },
        // destination and source space
        { "mov [_arr+3],a", "53 63 06" },
        { "mov [_arr+4],a", "Write out of destination space" },
        { "mov [_x8+1],a", "Write out of destination space" },
        { "mov [_x8-1],a", "Write out of destination space" },
        { "mov a,[_x8+1]", "Read out of source space" },
        { "mov a,[_arr+3]", "52 63 06" },
        { "movw wa,[_arr+2]", "52 62 06" }, // an element of a byte array is a byte
        { "mov [_odd],a", "Invalid adrdstsize:0" },
        { "mov a,[_odd]", "Invalid adrsrcsize:0" },
        // inputs fed from pins: read with the feeding value's width, never written
        { "mov [_f],a", "Write to source byte addr" },
        { "movw wa,[_sf]", "57 81 06" },
        { "movw wa,[_in16]", "52 70 06" },
        { "mov a,[_in16+1]", "D0" }, // above the 8-bit feeding value
        { "add a,[_s16]", "Bad size 2nd par:\tadd a,[_s16]" },
        { "add a,[<8>_s16]", "74 1F 52 06" },
        // bits
        { "setb [_b]", "6C 7A 54 06" },
        { "setb [_b:1]", "6C 7B 54 06" },
        { "movb a,[_b:1]", "Dual bit offset not allowed:movb" },
        { "movw [_x8:1],wa", "Bit instr expected:movw" },
        { "mov a,[0x650:1]", "MOVB expected:mov" },
        { "movb a,[<8>0x650:1]", "Bit offset with resize not allowed:movb" },
        { "movb a,[_s16]", "Bad instruction: movb a,[_s16]" },
        { "mov a,[_b+_b]", "Dual bit offset not allowed:mov" },
        // constant items are read at assembly time
        { "cmpw wa,[_c16]", "3B FF FF" },
    }, &owner);
    AsmWorld w;
    w.code("mov a,[_in16+1]", &owner);
    EXPECT_EQ(w.listing.back(), "FE0002 D0\t\t\t\tmov a,[_in16+1]#0=");
}

TEST(Assembler, ConstantImageOperands)
{
    AsmWorld w;
    w.images.constants().WriteWord(0xFF4010, 0x1234);
    EXPECT_EQ(w.code("mov a,[0x4004]"), "D1");
    EXPECT_EQ(w.listing.back(), "FE0002 D1\t\t\t\tmov a,[0x4004]=#01");
    EXPECT_EQ(w.code("movw wa,[0x4010]"), "4A 34 12");
    EXPECT_EQ(w.listing.back(), "FE0003 4A 34 12\t\t\t\tmovw wa,[0x4010]=#1234");
    EXPECT_EQ(w.code("mov a,[0x4010]"), "42 34");
    EXPECT_EQ(w.code("movl xwa,[0x4010]"), "4B 34 12 FF FF");
    EXPECT_EQ(w.code("mulu a,[<8>0x4004]"), "78 1F 04 40"); // no immediate form: stays in memory
    EXPECT_EQ(w.code("l: bbc [0x4004:0],l"), "");         // bit 0 of the long 1 is set
    EXPECT_EQ(w.code("l: bbs [0x4004:0],l"), "60 FE");
    EXPECT_EQ(w.code("movb a,[0x4000:0]"), "D0");
    EXPECT_EQ(bare(w.error("mov [0x4004],a")), "Bad instruction: mov [0x4004],a");
}

// --- mended faults

TEST(Assembler, OperandFaults)
{
    expectResults({
        // the displacement is a signed byte
        { "mov a,@rw5+127", "72 95 7F" },
        { "mov a,@rw5+-128", "72 95 80" },
        { "mov a,@rw5+128", "Bad 2nd par: @rw5+128" },
        { "mov a,@rw5+-129", "Bad 2nd par: @rw5+-129" },
        { "mov @rw5+200,a", "Bad 1st par: @rw5+200" },
        // no short post-increment movx
        { "movx a,@rw1+", "Bad instruction: movx a,@rw1+" },
        { "mov a,@rw4", "Bad 2nd par: @rw4" },
        { "mov a,@rw4+", "Bad 2nd par: @rw4+" },
        // operand syntax
        { "inc", "Missing first param" },
        { "mov a,", "Missing second param" },
        { "mov a", " , expected" },
        { "mov a,#1,#2", "Unknown instruction:," },
        { "mov q,a", "Bad 1st par: q" },
        { "mov a,ah", "Bad 2nd par: ah" },
        { "mov a,[0x650", "Closing ] expected" },
        { "mov [0x650],[0x651]", "Bad 2nd par: [" },
        { "mov a,[<8 0x650]", " > expected" },
        { "movw a,rw8", "Bad 2nd par: rw8" },
        { "mov a,rw0", "RW expected:mov" },
        { "movw wa,rl0", "RL expected:movw" },
        { "fils a", "Bad 1st par: a" },
        { "inc r0,r1", "Bad instruction: inc r0,r1" },
        { "mov a,[0x300]", "Bad byte addr: 0x0300" },
        { "movw wa,[<8>0x650:1]", "MOVB expected:movw" },
        { "movl xwa,[<16>0x1100]", "Bad word addr: 0x1100" },
        { "movb a,[0x650]", "Bad bit data width:movb" },
        { "setb [0x650:8]", "Bad bit addr: 0x0650:8" },
        { "movn a,#16", "Bad 2nd par: #16" },
        { "movn a,#x\nx: .equ 1", "Nibble value not defined yet!" },
        { "movb a,#x\nx: .equ 1", "Bit addr not defined yet!" },
        { "bbc #x,l\nl:\nx: .equ 1", "Bit addr not defined yet!" },
        { "cbne a,#1 l\nl:", " , expected" },
        { "bra", "Missing first param" },
    });
}

// --- listing and errors

TEST(Assembler, Listing)
{
    AsmWorld w;
    w.code("; head\nstart: mov a,#5 ; five\n; alone\n.data.b 1,2\nbra start\nx:");
    const std::vector<std::string> expected = {
        "\t\t\t\t; head",
        "FE0002 D5\t\t\tstart:\tmov a,#5\t; five\t; alone",
        "FE0003 01 02\t\t\t\t.data.b 1,2",
        "FE0005 60 AA\t\t\t\tbra start{reladr:start}",
        "FE0007\t\t\t\tx:",
    };
    EXPECT_EQ(w.listing, expected);

    w.listing.clear();
    w.code(".section data\nv: .data.w 0\n.section code\nmov a,[v]\njmp fwd\nfwd:");
    EXPECT_EQ(w.listing[0], "000600\t\t\t\t\t.section data"); // the new image's address alone
    EXPECT_EQ(w.listing[2], "FE0007\t\t\t\t\t.section code");
    EXPECT_EQ(w.listing[3], "FE0007 52 00 06\t\t\t\tmov a,[v]");
    EXPECT_EQ(w.listing[4], "FE000A 62 AA AA\t\t\t\tjmp fwd{jmpadr:fwd}");
}

TEST(Assembler, ErrorsCarryPositionAndListingLines)
{
    AsmWorld w;
    EXPECT_EQ(w.error("mov a,#1\n  foo"), " R:2 C:6 Unknown instruction:foo");
    EXPECT_EQ(w.listing.size(), 3u);
    EXPECT_EQ(w.listing[1], "\tfoo");
    EXPECT_EQ(w.listing[2], "Error:Unknown instruction:foo");
    // Errors met at a line end name the end of that line.
    EXPECT_EQ(AsmWorld().error("reti\ninc\nreti"), " R:2 C:4 Missing first param");
    // Errors found when the fixups are settled.
    EXPECT_EQ(AsmWorld().error("bra x\nreti"), " R:2 C:5 Unknown label:x[FE0003]");
}

} // namespace
} // namespace qx::test
