#include "Cp1250.h"
#include "Error.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TProgressSink.h"
#include "TWarningSink.h"
#include "TextFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using namespace qx;

namespace {

// Reads a text as the file "t.def"; returns the located error text, empty on success.
std::string readDefs(TLibrary& lib, const std::string& text, TWarningSink* warnings = nullptr)
{
    TLibReader reader(lib, warnings);
    try {
        reader.readText(text, "t.def");
    } catch (const Error& e) {
        return reader.locatedError(e.message());
    }
    return {};
}

// The plain message of the error a text raises.
std::string messageOf(const std::string& text)
{
    TLibrary lib;
    TLibReader reader(lib);
    try {
        reader.readText(text, "t.def");
    } catch (const Error& e) {
        return e.message();
    }
    return "<no error>";
}

// A module with two inputs and one output on an empty 32 by 24 symbol.
std::string module(const std::string& name, const std::string& body, const std::string& head = "")
{
    return "  module " + name + head + " (\"*32,24;\") {\n    inputs: (0,8) (0,16); outputs: (32,8);\n" + body + "\n  };\n";
}

std::string group(const std::string& modules) { return "group G {\n" + modules + "};\n"; }

const std::string kPins = "    bit *A, *B, Q;\n";

void writeFile(const QTemporaryDir& dir, const std::string& name, const std::string& text)
{
    std::filesystem::path p = std::filesystem::path(dir.path().toStdString()) / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

} // namespace

TEST(LibReader, ReadsEveryConstructOfAModule)
{
    const std::string good = std::string(R"(skupina "Logika a čas" {
  prvek Timer [3] ("*40,32; outlbox(0,0,40,32);") {
    unique; rare;
    global exclude Other, Third;
    local demand Clock;
    alias T1[preset=5], T2 , T3[a = 1, b = x[2]];
    target CPU2;
    vstupy: (0,8),(0,16); vystupy: (40,8);
    mutable const bit *In (Vstup, X(p=(1) q)) /;
    var char *En \;
    inherit(X) Out = 3;
    popis {
      > Časovač se zpožděním
      >x
    };
    fixed Gain = 2.5 <0, 10.5>, Delay = 1;
    time dword Period = 1:30 # debug;
    hex short Raw[4] $0x100 #;
    byte Lo @Period+24, Hi @Period, W !const(7), V !const;
    debug Dbg;
    float F = 1;
    run(2) {
        MOVW A, _In      ; load the input
      NOP
    };
    run {
  // only a comment
  RETI
    } ; 
    init(0x10) {
INIT
    };
    do1ms(5) {
  FIVE
    };
    do1ms(1) {
  ONE
    };
    show(In) { 0 : "*40,32;" } { 1, 5 % Gain : "*8,8,16,16; fillbox(0,0,4,4);", 2, 3 };
    click (In = <1, 2> : 1, 2, 30, 40) { Out = In + 1 ; Gain = 5; };
    shiftclick { Out = 0; };
  };
};
)"_w);
    TLibrary lib;
    TWarningList warnings;
    ASSERT_EQ(readDefs(lib, good, &warnings), "");
    ASSERT_EQ(lib.size(), 1u);
    const TPrototyp& p = *lib.at(0);
    EXPECT_EQ(p.name, "Timer");
    EXPECT_EQ(p.group, std::string("Logika a čas"_w));
    EXPECT_EQ(p.version, 3);
    EXPECT_TRUE(p.unique && p.rare);
    EXPECT_EQ(p.globalExclude, (std::vector<std::string> { "Other", "Third" }));
    EXPECT_EQ(p.localDemand, std::vector<std::string> { "Clock" });
    EXPECT_TRUE(p.globalDemand.empty() && p.localExclude.empty());
    EXPECT_EQ(p.aliases, (std::vector<TAlias> { { "T1", "preset=5" }, { "T2", "" }, { "T3", "a=1,b=x[2]" } }));
    EXPECT_EQ(p.target, "CPU2");
    EXPECT_EQ(p.pins, (std::vector<QPoint> { { 0, 8 }, { 0, 16 }, { 40, 8 } }));
    EXPECT_EQ(p.inputs, 2);
    EXPECT_EQ(p.outputs, 1);
    EXPECT_EQ(p.params, 10);
    EXPECT_EQ(p.upper, 0);
    EXPECT_EQ(p.lower, 1);
    EXPECT_EQ(p.debugSwitch, 11);
    EXPECT_EQ(p.description, (std::vector<std::string> { std::string(" Časovač se zpožděním"_w), "x" }));
    EXPECT_EQ(p.hint, std::string("Timer: Časovač se zpožděním\nx\n"_w));
    EXPECT_EQ(lib.groups().size(), 1u);
    EXPECT_EQ(lib.groups()[0].modules, std::vector<TPrototyp*> { lib.at(0) });

    ASSERT_EQ(p.items.size(), 13u);
    const TPrototypItem& in = p.items[0];
    EXPECT_TRUE(in.input && in.isMutable && in.isConst && !in.isVar);
    EXPECT_EQ(in.aliases, (std::vector<TAlias> { { "Vstup", "" }, { "X", "p=(1)q" } }));
    const TPrototypItem& en = p.items[1];
    EXPECT_TRUE(en.input && en.isVar);
    EXPECT_EQ(en.format, -10);
    EXPECT_EQ(en.low, -128);
    const TPrototypItem& out = p.items[2];
    EXPECT_EQ(out.inherit, 0);
    EXPECT_EQ(out.size, 0);
    EXPECT_EQ(out.format, 10);
    EXPECT_EQ(out.init, 3);
    EXPECT_FALSE(out.isMutable);
    const TPrototypItem& gain = p.items[3];
    EXPECT_EQ(gain.format, 1000);
    EXPECT_EQ(gain.init, 2500);
    EXPECT_EQ(gain.low, 0);
    EXPECT_EQ(gain.high, 10500);
    EXPECT_EQ(p.items[4].init, 1); // whole numbers are not scaled
    const TPrototypItem& period = p.items[5];
    EXPECT_EQ(period.format, 60);
    EXPECT_EQ(period.init, 90000);
    EXPECT_TRUE(!period.listed && period.debugOnly);
    const TPrototypItem& raw = p.items[6];
    EXPECT_EQ(raw.format, -16);
    EXPECT_EQ(raw.size, 16);
    EXPECT_EQ(raw.array, 4);
    EXPECT_EQ(raw.address, 0x100);
    EXPECT_TRUE(!raw.listed && !raw.debugOnly);
    EXPECT_EQ(p.items[7].mapping, "Period+24");
    EXPECT_EQ(p.items[8].mapping, "Period");
    EXPECT_TRUE(p.items[9].mustNotBeConst && p.items[9].mustNotBeConstWithValue);
    EXPECT_EQ(p.items[9].forbiddenConst, 7);
    EXPECT_TRUE(p.items[10].mustNotBeConst && !p.items[10].mustNotBeConstWithValue);
    const TPrototypItem& dbg = p.items[11];
    EXPECT_EQ(dbg.name, "Dbg");
    EXPECT_EQ(dbg.size, 1);
    EXPECT_EQ(dbg.format, 10);
    EXPECT_EQ(p.items[12].format, 1);
    EXPECT_EQ(p.items[12].init, 1);

    const auto& run = p.sections(TSectionKind::Run);
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[0].number, 0);
    EXPECT_EQ(run[0].lines, std::vector<std::string> { "  RETI" });
    EXPECT_EQ(run[1].number, 2);
    EXPECT_EQ(run[1].lines, (std::vector<std::string> { "        MOVW A, _In      ; load the input", "      NOP" }));
    ASSERT_EQ(p.sections(TSectionKind::Init).size(), 1u);
    EXPECT_EQ(p.sections(TSectionKind::Init)[0].number, 16);
    EXPECT_EQ(p.sections(TSectionKind::Init)[0].lines, std::vector<std::string> { "INIT" });
    const auto& ms = p.sections(TSectionKind::Do1ms); // declaration order kept
    ASSERT_EQ(ms.size(), 2u);
    EXPECT_EQ(ms[0].number, 5);
    EXPECT_EQ(ms[1].lines, std::vector<std::string> { "  ONE" });
    EXPECT_TRUE(p.sections(TSectionKind::Load).empty());

    ASSERT_EQ(p.states.size(), 2u);
    EXPECT_EQ(p.states[0].item, 0);
    EXPECT_EQ(p.states[0].low, 0);
    EXPECT_EQ(p.states[0].high, 0);
    EXPECT_EQ(p.states[0].picture.size(), QSize(40, 32));
    const TStatePicture& second = p.states[1];
    EXPECT_EQ(second.low, 1);
    EXPECT_EQ(second.lowItem, -1);
    EXPECT_EQ(second.high, 5);
    EXPECT_EQ(second.highItem, 3);
    EXPECT_EQ(second.dx, 2);
    EXPECT_EQ(second.dy, 3);
    ASSERT_EQ(second.picture.size(), QSize(16, 16));
    EXPECT_EQ(second.picture.pixel(0, 0) & 0xFFFFFF, 0xC0C0C0u);   // the fill
    EXPECT_EQ(second.picture.pixel(15, 15) & 0xFFFFFF, 0xC0C0C0u); // the symbol's inside

    ASSERT_EQ(p.click.size(), 1u);
    const TClickEvent& c = p.click[0];
    EXPECT_EQ(c.condItem, 0);
    EXPECT_EQ(c.condLow, 1);
    EXPECT_EQ(c.condHigh, 2);
    EXPECT_EQ(std::vector<int32_t>({ c.left, c.top, c.right, c.bottom }), (std::vector<int32_t> { 1, 2, 30, 40 }));
    EXPECT_EQ(c.targets, (std::vector<int32_t> { 2, 3 }));
    EXPECT_EQ(c.expressions, (std::vector<std::string> { "In+1", "5" }));
    ASSERT_EQ(p.shiftClick.size(), 1u);
    EXPECT_EQ(p.shiftClick[0].condItem, -1);
    EXPECT_EQ(p.shiftClick[0].right, 9999);
    EXPECT_TRUE(p.altClick.empty() && p.ctrlClick.empty());

    // The only warning is the symbol's output off the grid.
    EXPECT_EQ(warnings.texts.size(), 1u);
}

TEST(LibReader, ErrorMessages)
{
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        { "modul X {};", "Invalid file format" },
        { "group G { block X {}; };", "Unknown declaration" },
        { group(module("M", "    global forbid X;" + kPins)), "Keyword demand or exclude expected" },
        { group(module("M", "    alias M;" + kPins)), "Duplicite module alias:\"M\"" },
        { group(module("M", "    alias N, N;" + kPins)), "Duplicite module alias:\"N\"" },
        { group(module("M", kPins) + module("N", "    alias M;" + kPins)), "Duplicite module alias:\"M\"" },
        { group(module("M", kPins) + module("M", kPins)), "Duplicite declaration:\"M\"" },
        { group(module("M", kPins + "    debug D1; debug D2;")), "Multiple DebugSwitch not allowed" },
        { group(module("M", kPins + "    inherit(Z) P;")), "Unknown item for inherit:Z" },
        { group(module("M", kPins + "    inherit(Q) P;")), "Item for inherit is not input:Q" },
        { group(module("M", "    bit *A; inherit(A) *B, Q;")), "Input B cannot inherit from another item" },
        { group(module("M", kPins + "    unique;")), "Keyword expected" },
        { group(module("M", kPins + "    word W;\n    const nonsense;")), "Keyword expected" },
        { group(module("M", kPins + "    var word P;")), "Parameter P can't be declared as var" },
        { group(module("M", "    bit *A, *B; mutable bit Q;")), "Item Q cannot be mutable" },
        { group(module("M", kPins + "    debug D = 1;")), "Init value for DebugSwitch not allowed (must be zero)" },
        { group(module("M", "    bit *A @Q, *B, Q;")), "Input A cannot be mapped" },
        { group(module("M", kPins + "    dword D; byte L @D+25;")), "Invalid bit offset:33" },
        { group(module("M", kPins + "    dword D; byte L @D+x;")), "'x' is not a valid integer value" },
        { group(module("M", "    bit *A $5, *B, Q;")), "AbsAdr for input A is not allowed" },
        { group(module("M", "    bit *A (X), *B (X), Q;")), "Duplicite item alias:\"X\"" },
        { group(module("M", "    bit *A (A), *B, Q;")), "Duplicite item alias:\"A\"" },
        { group(module("M", "    bit *A [2], *B, Q;")), "Array A of pointers is not allowed" },
        { group(module("M", kPins + "    click { Z = 1; };")), "Unknown item:Z" },
        { group(module("M", kPins + "    click (Z = 1) { Q = 1; };")), "Unknown item:Z" },
        { group(module("M", kPins + "    show(Z) { 0 : \"*8,8;\" };")), "Unknown item name:Z" },
        { group(module("M", kPins + "    show(Q) { 0 % Z : \"*8,8;\" };")), "Unknown item name:Z" },
        { group(module("M", kPins + "    show(Q) { 0 : \"*1,1,2,2; \" };")), "<no error>" },
        { group(module("M", kPins + "    show(Q) { 0 : \"nofile.bmp\" };")), std::string("Chyba při nahrávání nofile.bmp"_w) },
        { group(module("M", kPins + "    run {\n    };\n    run(0) {\n    };")), "run(0) already declared" },
        { group(module("M", kPins + "    store(3) {\n    };\n    store(3) {\n    };")), "store(3) already declared" },
        { group(module("M", kPins + "    bit P Q;")), "; expected instead of Q" },
        { group(module("M", kPins + "    bit P !x;")), "; expected instead of x" },
        { group(module("M", kPins + "    bit P !;")), "<no error>" },
        { group(module("M", "    inputs: (0,8) 0,16);" + kPins)), "( expected instead of 0" },
        { group(module("M", "    inputs: (0,x8);" + kPins)), "'x8' is not a valid integer value" },
        { group(module("M", kPins, "[v1]")), "'v1' is not a valid integer value" },
        { group(module("M", kPins + "    fixed F = 1.2.3;")), "Invalid .number" },
        { group(module("M", kPins + "    word W = N;")), std::string("TTokens::Hodnota: Neznámé jméno:N"_w) },
        { "group G {\n  module M (\"*8,8; splat(1);\") {\n  };\n};", "Unknown graphic command:splat" },
        { "group G {\n  module M (\"*8,8,1,1;\") {\n  };\n};", "No source bitmap" },
        { "group G {\n  module M (\"*8,8;\") {\n    run {\n  NOP\n", "Konec souboru" },
        { group(module("M", kPins + "    word W = \"1;\n")), std::string("Neuzavřené uvozovky"_w) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageOf(c.text), c.message) << c.text;
}

TEST(LibReader, ErrorsNameFileLineAndColumn)
{
    TLibrary lib;
    // Mid-file: the column after the offending token.
    EXPECT_EQ(readDefs(lib, "group G {\n  module M (\"*8,8;\") {\n    unknown x;\n  };\n};\n"),
              "Error in \"t.def\" line 3 column 12 :Keyword expected !");
    lib.clear();
    // At the end of the file the token is empty.
    EXPECT_EQ(readDefs(lib, "group G {\n  module M (\"*8,8;\") {\n    bit A;\n"),
              "Error in \"t.def\" line 4 Possibly unexpected end of file (Keyword expected)!");
    lib.clear();
    EXPECT_EQ(readDefs(lib, "group G {\n}"),
              "Error in \"t.def\" line 3 Possibly unexpected end of file (; expected instead of )!");
}

TEST(LibReader, VersionsDecideRedefinitions)
{
    auto v = [&](int a, int b) {
        TLibrary lib;
        const std::string text = group(module("M", kPins + "    word V" + std::to_string(a) + ";", a ? "[" + std::to_string(a) + "]" : "")
                                       + module("M", kPins + "    word W" + std::to_string(b) + ";", b ? "[" + std::to_string(b) + "]" : ""));
        const std::string error = readDefs(lib, text);
        if (!error.empty())
            return error;
        EXPECT_EQ(lib.size(), 1u);
        return lib.at(0)->items.back().name;
    };
    EXPECT_EQ(v(0, 0), "Error in \"t.def\" line 11 column 5 :Duplicite declaration:\"M\" !");
    EXPECT_EQ(v(1, 2), "W2");
    EXPECT_EQ(v(2, 1), "V2");
    EXPECT_EQ(v(2, 2), "V2");
    EXPECT_EQ(v(0, 1), "W1");
    EXPECT_EQ(v(1, 0), "V1");
}

TEST(LibReader, AliasNameRedefinesAndRedefinitionKeepsAliases)
{
    TLibrary lib;
    // N answers to M's alias: a redefinition, and the newer version may
    // declare the same aliases again.
    ASSERT_EQ(readDefs(lib, group(module("M", "    alias N, K;" + kPins, "[1]") + module("N", "    alias K;" + kPins, "[2]"))), "");
    ASSERT_EQ(lib.size(), 1u);
    EXPECT_EQ(lib.at(0)->name, "N");
    EXPECT_EQ(lib.find("K"), lib.at(0));
    EXPECT_EQ(lib.find("M"), nullptr);
    EXPECT_EQ(lib.groups()[0].modules, std::vector<TPrototyp*> { lib.at(0) });
}

TEST(LibReader, BadDefinitionsAreReportedAndSkipped)
{
    TLibrary lib;
    TWarningList warnings;
    const std::string text = group(
        module("NoStar", "    bit A, *B, Q;")                               // first item must be an input
        + module("Late", "    bit *A, Q, *B;")                             // input after an output
        + module("Few", "    bit *A, *B;")                                // a pin without an item
        + "  module NoBitmap {\n    bit Q;\n  };\n"                        // NoBitmap.bmp is missing
        + module("Good", kPins));
    ASSERT_EQ(readDefs(lib, text, &warnings), "");
    ASSERT_EQ(lib.size(), 1u);
    EXPECT_EQ(lib.at(0)->name, "Good");
    EXPECT_EQ(warnings.texts, (std::vector<std::string> { std::string("Chybná definice:NoStar"_w),
                                                         std::string("Chybná definice:Late"_w),
                                                         std::string("Chybná definice:Few"_w),
                                                         std::string("Chybná definice:NoBitmap"_w) }));
    // A bad module is not checked for var and mutable.
    EXPECT_EQ(readDefs(lib, group(module("M2", "    mutable bit A, *B, Q;")), &warnings), "");
    EXPECT_EQ(warnings.texts.back(), std::string("Chybná definice:M2"_w));
}

TEST(LibReader, PinsAttribute)
{
    struct Case {
        std::string pins;
        std::string items;
        std::vector<QPoint> expected;
        int inputs, outputs;
    } cases[] = {
        { "outputs: (32,8) (32,16);", "Q, R", { { 32, 8 }, { 32, 16 } }, 0, 2 },
        { "inputs: (0,8); outputs: (32,8);", "*A, Q", { { 0, 8 }, { 32, 8 } }, 1, 1 },
        { "vstupy: (0,8),(0,16),; vystupy: ;", "*A, *B", { { 0, 8 }, { 0, 16 } }, 2, 0 },
        { "inputs: (0,8); rare; outputs: (32,0x10);", "Q", { { 32, 16 } }, 0, 1 },
    };
    for (const Case& c : cases) {
        TLibrary lib;
        const std::string text = "group G {\n  module M (\"*32,24; outlbox(0,0,32,24);\") {\n    " + c.pins
                                 + "\n    bit " + c.items + ";\n  };\n};";
        ASSERT_EQ(readDefs(lib, text), "") << c.pins;
        ASSERT_EQ(lib.size(), 1u) << c.pins;
        EXPECT_EQ(lib.at(0)->pins, c.expected) << c.pins;
        EXPECT_EQ(lib.at(0)->inputs, c.inputs) << c.pins;
        EXPECT_EQ(lib.at(0)->outputs, c.outputs) << c.pins;
    }
}

TEST(LibReader, CodeSectionLinesAreVerbatim)
{
    TLibrary lib;
    const std::string text = group(module("M", kPins + R"(    load {
	  MOVW A, @RW0+4   ; tab, blanks and a comment stay
// dropped: only a comment
  /* a block comment line */

   "quoted first" is kept whole
      DB '}'
    } ; // after the brace
    nostep { X
Y
    };)"));
    ASSERT_EQ(readDefs(lib, text), "");
    const TPrototyp& p = *lib.at(0);
    EXPECT_EQ(p.sections(TSectionKind::Load)[0].lines,
              (std::vector<std::string> { "\t  MOVW A, @RW0+4   ; tab, blanks and a comment stay",
                                          "   \"quoted first\" is kept whole", "      DB '}'" }));
    // Code on the line of "{" takes that whole line.
    EXPECT_EQ(p.sections(TSectionKind::NoStep)[0].lines, (std::vector<std::string> { "    nostep { X", "Y" }));
}

TEST(LibReader, DirectoryScanReadsModulesDefFirst)
{
    QTemporaryDir dir;
    const std::string first = "group First {\n" + module("A", kPins) + "};";
    writeFile(dir, "Modules.def", first);
    writeFile(dir, "modules.DEF", "group Skipped {\n" + module("A", kPins) + "};");
    writeFile(dir, "0.def", "group Second {\n" + module("B", kPins) + "};");
    writeFile(dir, "notes.txt", "not a definition");
    writeFile(dir, "sub/Modules.def", "group Third {\n" + module("C", kPins) + "};");
    writeFile(dir, "sub/deeper/x.DEF", "group Third {\n" + module("D", kPins) + "};");

    struct Progress : TProgressSink {
        void progress(int32_t position, int32_t maximum) override { calls.emplace_back(position, maximum); }
        std::vector<std::pair<int32_t, int32_t>> calls;
    } progress;
    TLibrary lib;
    ASSERT_EQ(loadLibrary(lib, dir.path().toStdString(), nullptr, &progress), "");
    std::vector<std::string> groups, names;
    for (const auto& g : lib.groups())
        groups.push_back(g.name);
    for (const auto& p : lib.prototypes())
        names.push_back(p->name);
    EXPECT_EQ(groups, (std::vector<std::string> { "First", "Second", "Third" }));
    EXPECT_EQ(names, (std::vector<std::string> { "A", "B", "C", "D" }));
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(progress.calls.front(), std::make_pair(0, int32_t(splitLines(first).size())));

    // A link back up the tree is not followed a second time.
    std::filesystem::create_directory_symlink("../..", std::filesystem::path(dir.path().toStdString()) / "sub/deeper/up");
    lib.clear();
    ASSERT_EQ(loadLibrary(lib, dir.path().toStdString()), "");
    EXPECT_EQ(lib.size(), 4u);

    // An error in a subdirectory names the file as it was read there.
    writeFile(dir, "sub/deeper/y.def", "group G {\n  bogus\n};");
    lib.clear();
    EXPECT_EQ(loadLibrary(lib, dir.path().toStdString()),
              "Error in \"y.def\" line 2 column 8 :Unknown declaration !");
    EXPECT_EQ(loadLibrary(lib, "/nonexistent/dir"),
              "Error in \"\" line 1 Possibly unexpected end of file (Can't set directory /nonexistent/dir)!");
}

TEST(LibReader, SortsTheRegistryAfterLoading)
{
    QTemporaryDir dir;
    writeFile(dir, "Modules.def", "group G {\n" + module("Zeta", kPins) + module("alpha", kPins) + module("Beta", kPins) + "};");
    TLibrary lib;
    ASSERT_EQ(loadLibrary(lib, dir.path().toStdString()), "");
    EXPECT_EQ(lib.at(0)->name, "alpha");
    EXPECT_EQ(lib.at(2)->name, "Zeta");
    // The group keeps the order of reading.
    EXPECT_EQ(lib.groups()[0].modules[0]->name, "Zeta");
}
