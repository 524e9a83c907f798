// The user-block export: the definition text it writes, its failures, the
// block compile mode it relies on, and that the library reads the files
// back.

#include "BlockExport.h"
#include "CompileFixture.h"
#include "TWarningSink.h"
#include "TextFile.h"

#include <QDir>

#include <algorithm>
#include <filesystem>

using namespace qx;
using namespace qx::test;

namespace {

bool has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::size_t countOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    return std::size_t(std::count_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

struct Warnings : TWarningSink {
    void warning(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class BlockExportTest : public CompileTest {
protected:
    BlockExportTest() { project.SetName("Blk"); }

    // Compiles in block mode and exports; the message of the first fault.
    std::string exportBlock(TBlock& block)
    {
        compilation.setBlockMode(true);
        if (std::string error = compile(); !error.empty())
            return error;
        try {
            block = Export(project);
        } catch (const Error& e) {
            return e.message();
        }
        return "";
    }

    // An IN1 element whose input comes from an unbound source link.
    TOdkaz* input(TSchema* sheet, const std::string& label, const std::string& alias, int32_t y)
    {
        TGrafPrvek* in = place(sheet, "IN1", 100, y);
        TOdkaz* source = link(sheet, 40, y + 8, label, true);
        connect(*pin(in, "A"), source);
        if (!alias.empty())
            source->SetAlias(alias);
        return source;
    }
    // An OUT8 element driving a definition link.
    TOdkaz* output(TSchema* sheet, const std::string& label, const std::string& alias, int32_t y)
    {
        TGrafPrvek* out = place(sheet, "OUT8", 200, y);
        TOdkaz* definition = link(sheet, 300, y + 8, label, false);
        connect(*definition, pin(out, "Q"));
        if (!alias.empty())
            definition->SetAlias(alias);
        return definition;
    }
};

} // namespace

TEST_F(BlockExportTest, OnlyACompiledProjectIsExported)
{
    newSheet();
    EXPECT_THROW(
        {
            try {
                Export(project);
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), std::string("Nutno nejdříve provést kompilaci (Ctrl+F9)"_w));
                throw;
            }
        },
        Error);
}

TEST_F(BlockExportTest, UnboundSourceLinksAreBlockInputsOnlyInBlockMode)
{
    TSchema* sheet = newSheet();
    TOdkaz* start = input(sheet, "start", "Start", 0);
    // For the controller an unbound link stays a fault.
    EXPECT_EQ(compile(), sheet->name + std::string(":nezapojený odkaz:"_w) + "start");
    TBlock block;
    ASSERT_EQ(exportBlock(block), "");
    EXPECT_GE(start->SignalAddress(), 0); // storage of its own, as an unwired input
    EXPECT_TRUE(has(block.lines, "  bit *Start;"));

    // Without an alias the link is refused by compilation, or by the export
    // when its name begins with "_" (the one kind block mode lets through).
    start->SetAlias("");
    EXPECT_EQ(exportBlock(block), sheet->name + std::string(":nezapojený odkaz:"_w) + "start");
    start->Relabel("_start");
    EXPECT_EQ(exportBlock(block), std::string("Nezapojené vstupní návěští bez přezdívky"_w));
}

TEST_F(BlockExportTest, InterfaceDeclarations)
{
    // A signed bit is declared "bit": the reader has no signed bit, and the
    // module reads back (ReadsBackIntoTheLibrary).
    for (int32_t format : { 10, -10 }) {
        project.Close();
        TSchema* sheet = newSheet();
        input(sheet, "start", "Start", 0)->SetFormat(format);
        TBlock block;
        ASSERT_EQ(exportBlock(block), "");
        EXPECT_TRUE(has(block.lines, "  bit *Start;")) << format;
    }

    project.Close();
    TSchema* sheet = newSheet();
    TOdkaz* q = output(sheet, "q", "Level", 0);
    q->SetFormat(16);
    TBlock block;
    ASSERT_EQ(exportBlock(block), "");
    // The output is the item of the pin its chain ends in.
    EXPECT_TRUE(has(block.lines, "  hex byte Level@\".Q_0_0\";")) << joinLines(block.lines);

    link(sheet, 300, 80, "lost", false); // nothing leads into it, no alias
    EXPECT_EQ(exportBlock(block), std::string("Nezapojené výstupní návěští bez přezdívky"_w));
}

TEST_F(BlockExportTest, AnUnderscoreLabelIsAnItemTheInputsItFeedsRead)
{
    TSchema* sheet = newSheet();
    TGrafPrvek* in = place(sheet, "IN8", 100, 0);
    TOdkaz* gain = link(sheet, 40, 8, "_gain", true);
    connect(*pin(in, "A"), gain);
    gain->SetAlias("Gain");
    TBlock block;
    ASSERT_EQ(exportBlock(block), "");
    // Not an input of the block, and not mapped: the input it feeds refers
    // to the label's alias, so "@" that item would map the label onto itself.
    EXPECT_TRUE(has(block.lines, "  byte Gain;")) << joinLines(block.lines);
    EXPECT_EQ(countOf(block.lines, "  byte *"), 0u);

    const std::filesystem::path dir = userBlockDir(textPath(startDir.path().toStdString()));
    const TBlockExportResult result = ExportBlock(project, dir);
    ASSERT_TRUE(result.ok) << result.message;
    TLibrary fresh;
    TLibReader reader(fresh);
    ASSERT_NO_THROW(reader.readFile(result.definition, "Blk.def"));
    ASSERT_NE(fresh.find("Blk"), nullptr);
    EXPECT_EQ(fresh.find("Blk")->inputs, 0);
    EXPECT_EQ(fresh.find("Blk")->items.front().name, "Gain");

    // An underscore label from which no pin is reached.
    link(sheet, 40, 80, "_loose", true)->SetAlias("Loose");
    EXPECT_EQ(exportBlock(block), "Nevede do pinu");
}

TEST_F(BlockExportTest, ConstraintsAreGatheredOnce)
{
    TLibReader reader(library);
    reader.readText(R"(
group Constraints {
  module U ("*16,16;") { unique; target HW1; };
  module R ("*16,16;") { rare; global demand BYTE; local demand WORD; };
  module D ("*16,16;") { global demand BYTE, WORD; local demand WORD; target HW1; };
  module T2 ("*16,16;") { target HW2; };
};
)",
                    "constraints.def");
    struct Case {
        std::vector<const char*> modules;
        std::vector<std::string> constraints; // the lines after the module line, up to the first item
        std::string error = {};
    };
    const Case cases[] = {
        { { "BYTE" }, {} },
        { { "U", "R", "D", "BYTE", "WORD" },
          { "  target HW1;", "  unique;", "  global exclude", "   U", "  ;", "  global demand", "   BYTE", "   WORD",
            "  ;", "  local exclude", "   R", "  ;", "  local demand", "   WORD", "  ;" } },
        { { "R", "BYTE", "WORD" },
          { "  rare;", "  global demand", "   BYTE", "  ;", "  local exclude", "   R", "  ;", "  local demand", "   WORD",
            "  ;" } },
        { { "U", "T2" }, {}, std::string("Nelze vytvořit prvek závislý na různém HW"_w) },
    };
    for (const Case& c : cases) {
        project.Close();
        project.SetName("Blk");
        TSchema* sheet = newSheet();
        int32_t y = 0;
        for (const char* module : c.modules)
            place(sheet, module, 0, y += 32);
        TBlock block;
        EXPECT_EQ(exportBlock(block), c.error);
        if (!c.error.empty())
            continue;
        ASSERT_GE(block.lines.size(), 2u);
        EXPECT_EQ(block.lines[0], std::string("skupina Uživatelské{"_w));
        EXPECT_EQ(block.lines[1], " prvek Blk{");
        std::vector<std::string> constraints;
        for (std::size_t i = 2; i < block.lines.size(); ++i) {
            const std::string& l = block.lines[i];
            if (l.rfind("  target", 0) == 0 || l == "  unique;" || l == "  rare;" || l.rfind("  global", 0) == 0
                || l.rfind("  local", 0) == 0 || l.rfind("   ", 0) == 0 || l == "  ;")
                constraints.push_back(l);
            else
                break;
        }
        EXPECT_EQ(constraints, c.constraints) << c.modules.size();
    }
}

TEST_F(BlockExportTest, SectionsFollowTheFragmentOrder)
{
    TSchema* sheet = newSheet();
    place(sheet, "BYTE", 0, 0);
    TBlock block;
    ASSERT_EQ(exportBlock(block), "");
    // No init fragments: no init section; run(0) is always there.
    EXPECT_EQ(countOf(block.lines, "  init("), 0u);
    EXPECT_EQ(countOf(block.lines, "  run(0){"), 1u);
    EXPECT_EQ(block.lines.back(), "};");

    place(sheet, "PHASES", 0, 40);
    place(sheet, "INIT", 0, 80);
    ASSERT_EQ(exportBlock(block), "");
    std::vector<std::string> outline;
    for (const std::string& l : block.lines)
        if (l.rfind("  ", 0) == 0 && l.back() == '{' || l.front() == ';' || l.front() == '\t')
            outline.push_back(l);
    const std::string s = sheet->name;
    EXPECT_EQ(outline, (std::vector<std::string> {
                           "  init(0){", ";" + s + ":INIT:Init(0)", "\t.data.b\t0x99",
                           "  load(0){", ";" + s + ":PHASES:Load(0)", "\t.data.b\t0x10",
                           "  load(1){", ";" + s + ":PHASES:Load(1)", "\t.data.b\t0x11",
                           "  run(0){", ";" + s + ":PHASES:Run(0)", "\t.data.b\t0x20",
                           "  run(1){",
                           "  run(2){", ";" + s + ":PHASES:Run(2)", "\t.data.b\t0x22",
                           "  store(2){", ";" + s + ":PHASES:Store(2)", "\t.data.b\t0x32",
                           "  store(1){",
                           "  store(0){", ";" + s + ":PHASES:Store(0)", "\t.data.b\t0x30",
                       }))
        << joinLines(block.lines);
}

TEST_F(BlockExportTest, FragmentsNameTheBlocksItems)
{
    TLibReader reader(library);
    reader.readText(R"(
group Code {
  module COPY ("*48,16;") {
    inputs: (0,8); outputs: (48,8);
    word *A; byte Q; word K;
    run {
	movw	a,[_A]
	movw	[_K],a
	mov	[_Q],a
    };
  };
  module BAD ("*16,16;") { run {
_skip:
	bra	_skip
    }; };
};
)",
                    "code.def");
    TSchema* sheet = newSheet();
    TGrafPrvek* driver = place(sheet, "OUT8", 0, 0);
    TGrafPrvek* copy = place(sheet, "COPY", 100, 0);
    connect(*pin(copy, "A"), pin(driver, "Q"));
    item(copy, "K").SetAlias("Kept");
    TBlock block;
    ASSERT_EQ(exportBlock(block), "");
    // The input's net is a byte: its size is written before the name.
    EXPECT_TRUE(has(block.lines, "\tmovw\ta,[<16>\"_.Q_0_0\"]")) << joinLines(block.lines);
    EXPECT_TRUE(has(block.lines, "\tmovw\t[_Kept],a"));
    EXPECT_TRUE(has(block.lines, "\tmov\t[\"_.Q_0_1\"],a"));

    // A label of the fragment that looks like an item reference.
    place(sheet, "BAD", 200, 0);
    EXPECT_EQ(exportBlock(block), std::string("Neznámý item:"_w) + "_skip");
}

TEST_F(BlockExportTest, SymbolWidthAndPins)
{
    TSchema* sheet = newSheet();
    input(sheet, "a", "Alpha1", 0);
    input(sheet, "b", "Beta", 40);
    output(sheet, "q", "Out", 80);
    TBlock block;
    ASSERT_EQ(exportBlock(block), "");
    EXPECT_EQ(block.symbol.width(), 64); // "Blk" is narrow
    EXPECT_EQ(block.symbol.height(), 2 * 8 + 24);
    EXPECT_EQ(block.symbol.format(), QImage::Format_Indexed8);

    project.SetName("A very long name of a block");
    ASSERT_EQ(exportBlock(block), "");
    EXPECT_GT(block.symbol.width(), 64);
    EXPECT_EQ(block.symbol.width() % 8, 0);
}

TEST_F(BlockExportTest, ReadsBackIntoTheLibrary)
{
    TSchema* sheet = newSheet();
    input(sheet, "a", "Alpha", 0)->SetFormat(-10);
    input(sheet, "b", "Beta", 40);
    output(sheet, "q", "Out", 80);
    place(sheet, "PHASES", 0, 120);
    place(sheet, "OPT", 0, 160); // a var output: an internal item of the block
    const std::filesystem::path dir = userBlockDir(textPath(startDir.path().toStdString()));
    const TBlockExportResult result = ExportBlock(project, dir);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.message, std::string("Uživatelský blok Blk uložen."_w));
    EXPECT_FALSE(project.compiled); // the session's images are not these
    EXPECT_TRUE(std::filesystem::exists(dir / "Blk.def"));
    const QImage written(QString::fromStdString((dir / "Blk.bmp").string()));
    EXPECT_EQ(written.depth(), 8); // 8 bits per pixel in the file too

    TLibrary fresh;
    Warnings warnings;
    TLibReader reader(fresh, &warnings);
    ASSERT_NO_THROW(reader.readFile(dir / "Blk.def", "Blk.def"));
    EXPECT_EQ(warnings.texts, std::vector<std::string> {});
    const TPrototyp* blk = fresh.find("Blk");
    ASSERT_NE(blk, nullptr);
    EXPECT_EQ(blk->inputs, 2);
    EXPECT_EQ(blk->outputs, 1);
    ASSERT_GE(blk->items.size(), 3u);
    EXPECT_EQ(blk->items[0].name, "Alpha");
    EXPECT_TRUE(blk->items[0].input);
    EXPECT_EQ(blk->items[2].name, "Out");

    // A name that is no file name of the directory is refused.
    std::filesystem::remove_all(dir);
    project.name = "../Blk"; // as a project file could hold it
    const TBlockExportResult outside = ExportBlock(project, dir);
    EXPECT_FALSE(outside.ok);
    EXPECT_EQ(outside.message.rfind(std::string("Název bloku nemůže být jménem souboru:"_w), 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "Blk.def"));
    project.SetName("Blk");

    // A failure writes nothing.
    link(sheet, 300, 200, "lost", false);
    const TBlockExportResult failed = ExportBlock(project, dir);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, std::string("Nezapojené výstupní návěští bez přezdívky"_w));
    EXPECT_FALSE(std::filesystem::exists(dir / "Blk.def"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Blk.bmp"));
}
