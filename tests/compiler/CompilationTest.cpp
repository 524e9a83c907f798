// Project compilation: checks, storage, routines and the descriptor block,
// on small projects built in code.

#include "CompileFixture.h"

#include "Checksum.h"
#include "Cp1250.h"
#include "SRecord.h"
#include "TLibReader.h"
#include "TextFile.h"

#include <map>

using namespace qx;
using namespace qx::test;

namespace {

using Bytes = std::vector<int>;

// The routine frames of a project without elements: register bank, the
// millisecond counter read into rl1 (Do1ms counts it first), the return.
const Bytes kInitFrame = { 0x0A, 0x00, 0x71, 0x9F, 0x00, 0x06, 0x71, 0xA2, 0x66 };
const Bytes kDo1msFrame = { 0x0A, 0x04, 0x71, 0x5F, 0x00, 0x06, 0x71, 0x9F, 0x00, 0x06, 0x71, 0xA2, 0x6B };
const Bytes kPrologue = { 0x0A, 0x00, 0x71, 0x9F, 0x00, 0x06, 0x71, 0xA2 };

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace

TEST_F(CompileTest, AProjectWithoutSheetsHoldsOnlyTheRoutineFrames)
{
    ASSERT_EQ(compile(), "");
    EXPECT_TRUE(project.compiled);
    EXPECT_EQ(compilation.progress(), -1);

    const TEPROM& init = images.init();
    EXPECT_EQ(bytes(init, 0xFF0000, 9), kInitFrame);
    EXPECT_EQ(bytes(init, 0xFF000A, 13), kDo1msFrame);
    EXPECT_EQ(bytes(init, 0xFF0018, 9), kInitFrame); // Nostep: the same frame
    EXPECT_EQ(init.wrPtr, 0xFF0022);
    EXPECT_EQ(written(images.code()), join({ kInitFrame, { 0xFF } }));

    const TEPROM& desc = images.desc();
    EXPECT_EQ(desc.ReadLong(desc::kInitEntry), 0xFF0000);
    EXPECT_EQ(desc.ReadLong(desc::kCodeEntry), 0xFE0002);
    EXPECT_EQ(desc.ReadLong(desc::kNostepEntry), 0xFF0018);
    EXPECT_EQ(desc.ReadLong(desc::kConstEnd), 0xFF7400);
    EXPECT_EQ(desc.ReadLong(desc::kDo1msEntry), 0xFF000A);
    EXPECT_EQ(desc.ReadLong(desc::kZero), 0);

    // Data: the millisecond counter only; Const: the longs 0 and 1.
    EXPECT_EQ(compilation.dataBytesInUse(), 4);
    EXPECT_EQ(written(images.data()), Bytes({ 0, 0, 0, 0 }));
    EXPECT_EQ(written(images.constants()), Bytes({ 0, 0, 0, 0, 1, 0, 0, 0 }));
    for (uint8_t b : images.vectors().bytes())
        ASSERT_EQ(b, 0xFF);
}

TEST_F(CompileTest, PhasesWithoutFragmentsNeitherCheckWiresNorLoadPages)
{
    TSchema* sheet = newSheet();
    sheet->AddPoint(100, 100); // an open wire end: its signal has no address
    ASSERT_EQ(compile(), "");
    EXPECT_EQ(bytes(images.init(), 0xFF0000, 9), kInitFrame);
    // Run phase 0 visits every sheet, so the Code routine loads its page.
    EXPECT_EQ(written(images.code()), join({ kPrologue, { 0xD6, 0x6F, 0x14, 0x66 } }));

    // A var output connected to nothing has no storage and passes the check.
    TGrafPrvek* optional = place(sheet, "OPT", 0, 0);
    place(sheet, "INIT", 200, 200);
    sheet->Delete(sheet->wires.front());
    ASSERT_EQ(compile(), "");
    EXPECT_EQ(item(optional, "Q").Address(), -1);

    sheet->AddPoint(100, 100);
    EXPECT_EQ(compile(), std::string("Chyba kompilace::Vadný Bod"_w));
    EXPECT_FALSE(project.compiled);
    EXPECT_EQ(compilation.progress(), -1);
    ASSERT_EQ(sheet->selection.size(), 1u);
    EXPECT_EQ(sheet->selection.front()->KindName(), "TBod");
}

TEST_F(CompileTest, BitsArePackedAndTheSheetEndsOnAnEvenByte)
{
    TGrafPrvek* bits = place(newSheet(), "BITS", 0, 0);
    item(bits, "X").value = 1;
    item(bits, "Z").value = 1;
    ASSERT_EQ(compile(), "");
    EXPECT_EQ(written(images.data()), Bytes({ 0, 0, 0, 0, 0x05, 0xFF }));
    EXPECT_EQ(compilation.dataBytesInUse(), 6);
    EXPECT_EQ(item(bits, "X").Address(), 0x604 * 8);
    EXPECT_EQ(item(bits, "Y").Address(), 0x604 * 8 + 1);
    EXPECT_EQ(item(bits, "Z").Address(), 0x604 * 8 + 2);

    item(bits, "Y").value = 2;
    EXPECT_EQ(compile(), "BITS.Y hodnota mimo rozsah:2");
}

TEST_F(CompileTest, EachSheetStartsOnAnEvenByteWithItsOwnPage)
{
    TSchema* first = newSheet();
    place(first, "TABLE", 0, 0); // 256 bytes from 0x604
    item(place(first, "BYTE", 0, 64), "V").value = 0x5A;
    TSchema* second = newSheet();
    TGrafPrvek* later = place(second, "BYTE", 0, 0);
    item(later, "V").value = 0x33;
    ASSERT_EQ(compile(), "");

    EXPECT_EQ(compilation.ramPage(0), 6);
    EXPECT_EQ(compilation.ramPage(1), 7);
    EXPECT_EQ(bytes(images.data(), 0x704, 3), Bytes({ 0x5A, 0xFF, 0x33 }));
    EXPECT_EQ(item(later, "V").Address(), 0x706 * 8);
    EXPECT_EQ(compilation.dataBytesInUse(), 0x708 - 0x600);
    EXPECT_EQ(written(images.code()), join({ kPrologue, { 0xD6, 0x6F, 0x14, 0xD7, 0x6F, 0x14, 0x66, 0xFF } }));
}

TEST_F(CompileTest, ConstantsZeroAndOneShareTheLongs)
{
    TSchema* sheet = newSheet();
    TGrafPrvek* zero = place(sheet, "K16", 0, 0);
    TGrafPrvek* one = place(sheet, "K16", 0, 32);
    TGrafPrvek* five = place(sheet, "K16", 0, 64);
    TGrafPrvek* seven = place(sheet, "K8", 0, 96);
    TGrafPrvek* bit = place(sheet, "KBIT", 0, 128);
    item(one, "K").value = 1;
    item(five, "K").value = 5;
    item(seven, "K").value = 7;
    item(bit, "K").value = 1;
    ASSERT_EQ(compile(), "");

    EXPECT_EQ(item(zero, "K").Address(), 0x4000 * 8);
    EXPECT_EQ(item(one, "K").Address(), 0x4004 * 8);
    EXPECT_EQ(item(five, "K").Address(), 0x4008 * 8);
    EXPECT_EQ(item(seven, "K").Address(), 0x400A * 8);
    EXPECT_EQ(item(bit, "K").Address(), 0x4004 * 8);
    // 5 as a word, 7 as a byte, then a 0 to an even address.
    EXPECT_EQ(written(images.constants()), Bytes({ 0, 0, 0, 0, 1, 0, 0, 0, 5, 0, 7, 0 }));
    EXPECT_EQ(written(images.data()), Bytes({ 0, 0, 0, 0 }));
}

TEST_F(CompileTest, ConstantArraysHoldTheirValueInEverySlot)
{
    TPrototyp& proto = module("KARRAY", { { "K", 16 } });
    proto.items[0].isConst = true;
    proto.items[0].array = 3;
    place(newSheet(), "KARRAY", 0, 0);
    ASSERT_EQ(compile(), "");
    // Even a zero array gets storage of its own: the long 1 follows the long 0.
    EXPECT_EQ(written(images.constants()), Bytes({ 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
}

TEST_F(CompileTest, SourceLinksAreCheckedFromTheLast)
{
    struct Case {
        const char* label;
        const char* input;
        std::string result;
    };
    const Case cases[] = {
        { "7", "IN8", "" },
        { "7", "IN1", "List1:hodnota mimo rozsah:7" },
        { "1", "IN1", "" },
        { "0x10000", "IN16", "List1:hodnota mimo rozsah:0x10000" },
        { "?", "IN8", std::string("List1:chybný odkaz:?"_w) },
        { "nic", "IN8", std::string("List1:nezapojený odkaz:nic"_w) },
        // A faulty expression stops compilation with the message painting
        // never shows, instead of compiling as 0.
        { "5+", "IN8", std::string("Chybný výraz(Incomplete expression):5+"_w) },
    };
    for (const Case& c : cases) {
        project.Close();
        TSchema* sheet = newSheet();
        TGrafPrvek* user = place(sheet, c.input, 100, 0);
        TOdkaz* source = link(sheet, 80, 8, c.label, true);
        connect(*pin(user, "A"), source);
        EXPECT_EQ(compile(), c.result) << c.label << " " << c.input;
        if (!c.result.empty()) {
            EXPECT_TRUE(source->selected) << c.label;
            EXPECT_EQ(events.shown.back(), sheet);
        }
    }
}

TEST_F(CompileTest, ConstantSourcesAndNamedSignalsGetTheirStorage)
{
    TSchema* first = newSheet();
    TGrafPrvek* producer = place(first, "OUT16", 0, 0);
    connect(*link(first, 120, 8, "sig", false), pin(producer, "Q"));
    TSchema* second = newSheet();
    TGrafPrvek* consumer = place(second, "IN16", 100, 0);
    connect(*pin(consumer, "A"), link(second, 80, 8, "sig", true));
    TGrafPrvek* constant = place(second, "IN16", 100, 64);
    TOdkaz* seven = link(second, 80, 72, "7", true);
    connect(*pin(constant, "A"), seven);
    TGrafPrvek* bit = place(second, "IN1", 100, 128);
    TOdkaz* one = link(second, 80, 136, "1", true);
    connect(*pin(bit, "A"), one);
    ASSERT_EQ(compile(), "");

    EXPECT_EQ(item(producer, "Q").Address(), 0x604 * 8);
    EXPECT_EQ(item(consumer, "A").Address(), 0x604 * 8); // through the link
    EXPECT_EQ(seven->SignalAddress(), 0x606 * 8); // the second sheet starts at 0x606
    EXPECT_EQ(item(constant, "A").Address(), 0x606 * 8);
    EXPECT_EQ(one->SignalAddress(), 0x608 * 8);
    EXPECT_EQ(item(bit, "A").Address(), 0x608 * 8);
    EXPECT_EQ(bytes(images.data(), 0x604, 6), Bytes({ 0, 0, 7, 0, 0x01, 0xFF }));
}

TEST_F(CompileTest, InputsWithoutANetGetStorageAfterTheSheetsOutputs)
{
    TSchema* sheet = newSheet();
    TGrafPrvek* user = place(sheet, "IN8", 0, 0);
    item(user, "A").alias = "vstup";
    item(user, "A").value = 9;
    place(sheet, "BYTE", 0, 64);
    ASSERT_EQ(compile(), "");
    // BYTE.V at 0x604, the filler at 0x605, then the input.
    EXPECT_EQ(item(user, "A").Address(), 0x606 * 8);
    EXPECT_EQ(bytes(images.data(), 0x604, 3), Bytes({ 0, 0xFF, 9 }));
    EXPECT_EQ(compilation.dataBytesInUse(), 7);
}

TEST_F(CompileTest, CheckMessages)
{
    struct Case {
        const char* name;
        std::function<void(CompileTest&, TSchema*)> build;
        std::string result;
    };
    const Case cases[] = {
        { "duplicate definitions",
          [](CompileTest& t, TSchema* s) {
              t.link(s, 100, 8, "x", false);
              t.link(s, 100, 40, "x", false);
          },
          std::string("Duplicitní odkazy!"_w) },
        { "item aliases",
          [](CompileTest& t, TSchema* s) {
              item(t.place(s, "BYTE", 0, 0), "V").alias = "a";
              item(t.place(s, "WORD", 0, 64), "V").alias = "a";
          },
          std::string("List1.WORD.V duplicitní přezdívka:a"_w) },
        { "item and link alias",
          [](CompileTest& t, TSchema* s) {
              item(t.place(s, "BYTE", 0, 0), "V").alias = "a";
              t.link(s, 100, 8, "x", false)->alias = "a";
          },
          "Chyba kompilace::Duplicitni alias:a" },
        { "forbidden constant", [](CompileTest& t, TSchema* s) { t.place(s, "NOTK", 0, 0); },
          std::string("List1.NOTK.K je konstatní"_w) },
        { "forbidden constant value",
          [](CompileTest& t, TSchema* s) { item(t.place(s, "NOT5", 0, 0), "K").SetValueText("5"); },
          "List1.NOT5.K je trvale 5" },
        { "other constant value",
          [](CompileTest& t, TSchema* s) { item(t.place(s, "NOT5", 0, 0), "K").SetValueText("4"); }, "" },
        { "fixed address in the top of RAM", [](CompileTest& t, TSchema* s) { t.place(s, "FIXED", 0, 0); }, "" },
        { "mapped onto an unused item",
          [](CompileTest& t, TSchema* s) {
              TPrototyp& p = t.module("MAPPED", { { "Q", 8, false, true }, { "B", 1 } });
              p.items[0].isVar = true;
              p.items[1].mapping = "Q";
              t.place(s, "MAPPED", 0, 0);
          },
          "MAPPED.BUndefined address" },
        { "contribution without definition",
          [](CompileTest& t, TSchema* s) {
              TGrafPrvek* out = t.place(s, "OUT8", 0, 0);
              connect(*t.link(s, 120, 8, "+suma", false), pin(out, "Q"));
          },
          std::string("Chyba kompilace:List1:Label(suma):Run:Chybí cílový operand:suma"_w) },
    };
    for (const Case& c : cases) {
        project.Close();
        c.build(*this, newSheet());
        EXPECT_EQ(compile(), c.result) << c.name;
        EXPECT_EQ(project.compiled, c.result.empty()) << c.name;
    }
}

TEST_F(CompileTest, FixedAddressesMustLieInDataOrConst)
{
    TPrototyp& proto = module("FIX", { { "F", 1 } });
    TGrafPrvek* element = place(newSheet(), "FIX", 0, 0);
    struct Case {
        int32_t address;
        std::string result;
    };
    const Case cases[] = {
        { 0x1080 * 8 + 3, "" },
        { 0x2000 * 8, "FIX.F adresa mimo rozsah:00002000" },
        { 0x2000 * 8 + 3, "FIX.F adresa mimo rozsah:00002000:3" },
        { 0x0900 * 8, "write to unused RAM" },
    };
    for (const Case& c : cases) {
        proto.items[0].address = c.address;
        EXPECT_EQ(compile(), c.result) << c.address;
    }
    // The bit's value 0 clears bit 3 of the unwritten byte.
    proto.items[0].address = 0x1080 * 8 + 3;
    ASSERT_EQ(compile(), "");
    EXPECT_EQ(images.data().ReadByte(0x1080), 0xF7);
}

TEST_F(CompileTest, ModuleConstraints)
{
    TLibReader reader(library);
    reader.readText(R"(
group Constraints {
  module U ("*16,16;") { unique; };
  module R ("*16,16;") { rare; };
  module GX ("*16,16;") { global exclude BYTE; };
  module LX ("*16,16;") { local exclude BYTE; };
  module GD ("*16,16;") { global demand BYTE, BYTE; };
  module LD ("*16,16;") { local demand BYTE; };
};
)",
                    "constraints.def");
    struct Case {
        const char* first; // modules on sheet A, then on sheet B
        const char* second;
        std::string result;
    };
    const Case cases[] = {
        { "U", "U", std::string("Duplicitní unique modul \"U\" v \"B\" and \"A\""_w) },
        { "U R", "R", "" },
        { "R R", "", std::string("Duplictní rare modul \"R\" v \"A\""_w) },
        { "GX", "BYTE", std::string("Výlučné moduly: \"GX\" v \"A\" a \"BYTE\" v \"B\""_w) },
        { "LX", "BYTE", "" },
        { "LX BYTE", "", std::string("Výlučné moduly: \"LX\" a \"BYTE\" v \"A\""_w) },
        { "GD BYTE", "", std::string("Modul\"GD\" vyžaduje BYTE někde v projektu"_w) },
        { "GD BYTE", "BYTE", "" },
        { "LD", "BYTE", std::string("Modul\"LD\" vyžaduje BYTE ve stejném listu A"_w) },
    };
    for (const Case& c : cases) {
        project.Close();
        int32_t y = 0;
        for (auto [sheetName, modules] : { std::pair { "A", c.first }, std::pair { "B", c.second } }) {
            TSchema* sheet = newSheet(sheetName);
            std::string list = modules;
            for (std::size_t at = 0; at < list.size();) {
                std::size_t end = list.find(' ', at);
                if (end == std::string::npos)
                    end = list.size();
                place(sheet, list.substr(at, end - at), 0, y += 32);
                at = end + 1;
            }
        }
        EXPECT_EQ(compile(), c.result) << c.first << " / " << c.second;
    }
}

TEST_F(CompileTest, FragmentsInPhaseOrderWithTheirLocations)
{
    TSchema* sheet = newSheet();
    place(sheet, "PHASES", 0, 0);
    std::vector<std::string> listing;
    compilation.setListing(&listing);
    ASSERT_EQ(compile(), "");
    // Load and run orders ascend, store orders descend.
    EXPECT_EQ(written(images.code()),
              join({ kPrologue, { 0xD6, 0x6F, 0x14, 0x10, 0x11, 0x20, 0x22, 0x32, 0x30, 0x66 } }));
    std::vector<std::string> locations;
    for (const std::string& line : listing)
        if (line.rfind("; ", 0) == 0)
            locations.push_back(line);
    EXPECT_EQ(locations, (std::vector<std::string> { "; List1:PHASES:Load(0)", "; List1:PHASES:Load(1)",
                                                     "; List1:PHASES:Run(0)", "; List1:PHASES:Run(2)",
                                                     "; List1:PHASES:Store(2)", "; List1:PHASES:Store(0)" }));
}

TEST_F(CompileTest, EveryRoutineLoadsItsOwnDataPage)
{
    TPrototyp& proto = module("TWICE", { { "B", 1 } });
    proto.sections(TSectionKind::Init).push_back({ 0, { "\tclrb [_B]" } });
    proto.sections(TSectionKind::Do1ms).push_back({ 0, { "\tsetb [_B]" } });
    place(newSheet(), "TWICE", 0, 0);
    ASSERT_EQ(compile(), "");
    // Init: page 6 then clrb in the direct form; Do1ms (an interrupt) loads page 6 again.
    EXPECT_EQ(bytes(images.init(), 0xFF0008, 7), Bytes({ 0xD6, 0x6F, 0x14, 0x6C, 0x48, 0x04, 0x66 }));
    const int32_t do1ms = images.desc().ReadLong(desc::kDo1msEntry);
    EXPECT_EQ(bytes(images.init(), do1ms + 12, 7), Bytes({ 0xD6, 0x6F, 0x14, 0x6C, 0x68, 0x04, 0x6B }));
}

TEST_F(CompileTest, AssemblerErrorsNameTheFragmentAndShowTheElement)
{
    TPrototyp& proto = module("BAD", { { "V", 8 } });
    proto.sections(TSectionKind::Run).push_back({ 0, { "\tfoo" } });
    TSchema* first = newSheet("Hlavni");
    newSheet();
    TGrafPrvek* bad = place(first, "BAD", 0, 0);
    const std::string result = compile();
    EXPECT_EQ(result.rfind("Chyba kompilace:Hlavni:BAD:Run(0): R:", 0), 0u) << result;
    EXPECT_NE(result.find("Unknown instruction:foo"), std::string::npos) << result;
    EXPECT_TRUE(bad->selected);
    EXPECT_EQ(project.current, first);
    EXPECT_EQ(compilation.progress(), -1);
}

TEST_F(CompileTest, RoutinesMustLeaveTwoBytesFree)
{
    // The Code routine: 8 bytes of frame, 3 of page load, then the fragment.
    TPrototyp& proto = module("FILL", {});
    place(newSheet(), "FILL", 0, 0);
    for (int32_t spare : { 2, 1 }) {
        const int32_t size = 0xFEFE - 11 - spare;
        std::vector<std::string> lines(std::size_t(size / 4), "\t.data.l 0");
        lines.insert(lines.end(), std::size_t(size % 4), "\t.data.b 0");
        proto.sections(TSectionKind::Run) = { { 0, lines } };
        EXPECT_EQ(compile(), spare == 2 ? "" : "Chyba kompilace:List1:FILL:Run(0):Code too long") << spare;
    }
}

TEST_F(CompileTest, TheNameIsCutTo38Characters)
{
    project.name = std::string(40, 'N');
    ASSERT_EQ(compile(), "");
    EXPECT_EQ(bytes(images.desc(), desc::kName + 36, 4), Bytes({ 'N', 'N', 0, 0xFF }));
}

// The descriptor's checksums, recomputed from the S-records alone.
TEST_F(CompileTest, ChecksumsMatchTheImagesInTheSRecords)
{
    TSchema* sheet = newSheet();
    place(sheet, "PHASES", 0, 0);
    item(place(sheet, "K16", 0, 64), "K").value = 0x1234;
    item(place(sheet, "BITS", 0, 128), "X").value = 1;
    ASSERT_EQ(compile(), "");

    std::map<uint32_t, uint8_t> memory;
    for (const std::string& line : sRecordLines(project.name, images)) {
        if (line.rfind("S2", 0) != 0)
            continue;
        const int count = std::stoi(line.substr(2, 2), nullptr, 16);
        const uint32_t address = uint32_t(std::stoul(line.substr(4, 6), nullptr, 16));
        for (int i = 0; i < count - 4; ++i)
            memory[address + uint32_t(i)] = uint8_t(std::stoi(line.substr(10 + 2 * std::size_t(i), 2), nullptr, 16));
    }
    auto at = [&](uint32_t address) {
        auto it = memory.find(address);
        return it == memory.end() ? uint8_t(0xFF) : it->second;
    };
    // CRC-16, polynomial 0xB599, bit by bit from the top of a 17-bit register.
    uint32_t crc = 0;
    auto run = [&](uint32_t from, uint32_t to) {
        for (uint32_t a = from; a < to; ++a) {
            for (int bit = 7; bit >= 0; --bit) {
                const bool top = (crc >> 15) & 1;
                const bool in = (at(a) >> bit) & 1;
                crc = (crc << 1) & 0xFFFF;
                if (top != in)
                    crc ^= 0xB599;
            }
        }
        return uint16_t(crc);
    };
    auto word = [&](uint32_t a) { return uint16_t(at(a) | at(a + 1) << 8); };
    EXPECT_EQ(run(0xFE0002, 0xFE0002 + 0x7F7F), word(0xFF7FF4));
    EXPECT_EQ(run(0xFE0002 + 0x7F7F, 0xFEFF00), word(0xFF7FF6));
    run(0xFEFF00, 0xFF0000);
    EXPECT_EQ(run(0xFF0000, 0xFF4000), word(0xFF7FF8));
    EXPECT_EQ(run(0xFF4000, 0xFF7400 - 6), word(0xFF7FFA));

    uint32_t sum = 0;
    for (auto [from, to] : { std::pair { 0xFE0002u, 0xFF7400u }, { 0x600u, 0x1100u }, { 0xFF7F00u, 0xFF7FFCu } })
        for (uint32_t a = from; a < to; ++a)
            sum += at(a);
    EXPECT_EQ(uint32_t(at(0xFF7FFC) | at(0xFF7FFD) << 8 | at(0xFF7FFE) << 16 | uint32_t(at(0xFF7FFF)) << 24), sum);
    EXPECT_EQ(compilation.checksum(), word(0xFF7FFA));
}

TEST_F(CompileTest, CompilingWritesTheWorkFileFirst)
{
    newSheet("Hlavni");
    project.name = "Dema.v2";
    ASSERT_EQ(compile(), "");
    const std::string work = readFile(project.startDir / "work.tqp");
    EXPECT_NE(work.find("scheme Hlavni"), std::string::npos) << work;
    EXPECT_EQ(project.name, "Dema"); // the work file takes the name without its extension
    EXPECT_EQ(bytes(images.desc(), desc::kName, 5), Bytes({ 'D', 'e', 'm', 'a', 0 }));

    // A work file that cannot be written is reported; compilation goes on.
    project.startDir /= "missing";
    EXPECT_EQ(compile(), "");
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_NE(events.messages.front().find("work.tqp"), std::string::npos) << events.messages.front();
}
