// The scheme file: writer, reader, save and load of a single sheet.

#include "DocumentFixture.h"

#include "TKoment.h"

using namespace qx;
using namespace qx::test;

namespace {

class SchemeFile : public DocumentTest {
protected:
    // The gate at (40, 32) whose output Q feeds the target link "run" through
    // one bend point, Q being the upper label item.
    void motor()
    {
        sheet->SetName("Motor");
        sheet->SetTitle("Motor");
        TGrafPrvek* gate1 = sheet->AddElement(gate(), 40, 32);
        gate1->upperLabel = 2;
        TOdkaz* run = sheet->AddLink(120, 48, "run", false);
        TBod* bend = sheet->AddPoint(96, 48);
        connect(*bend, run);
        connect(*pin(gate1, "Q"), bend);
    }

    // A second project reading with the same library.
    TSchema* reader()
    {
        other.SetEvents(&otherEvents);
        return other.NewSheet();
    }

    RecordedEvents otherEvents;
    TProjekt other { &library };
};

} // namespace

TEST_F(SchemeFile, WritesTheDocumentedLayout)
{
    motor();
    EXPECT_EQ(written(*sheet), (std::vector<std::string> {
        "scheme Motor{",
        " module[0]=AND2(40,32){",
        "  item A=0",
        "  item B=0",
        "  item Q/=0",
        " }",
        " point[0]=\"run\":4(120,48)",
        " point[1]=(96,48)",
        " point[1]->point[0]",
        " pin[0:Q]->point[1]",
        " title Motor",
        " author ",
        " docnum ",
        " revision ",
        "}",
    }));
    // Inside a project every line carries the prefix.
    std::vector<std::string> prefixed = written(*sheet);
    for (std::string& line : prefixed)
        line = "  " + line;
    EXPECT_EQ(written(*sheet, "  "), prefixed);
}

namespace {
bool has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
} // namespace

TEST_F(SchemeFile, WritingThenReadingReproducesTheSheet)
{
    TPrototyp& counter = module("CNT", { { "EN", 1, 10, true }, { "Q", 16, -10 }, { "PV", 16, 16 }, { "LIM", 8, 10 } },
                                { QPoint(0, 8), QPoint(40, 8) });
    counter.upper = 2;
    counter.lower = 3;

    sheet->SetTitle(std::string("Čerpadla"_w));
    sheet->SetAuthor(std::string("Jan Novák"_w));
    sheet->SetRevision("3");
    // Placed out of element order: written column by column.
    TGrafPrvek* right = sheet->AddElement(counter, 200, 40);
    TGrafPrvek* left = sheet->AddElement(gate(), 40, 96);
    TGrafPrvek* upper = sheet->AddElement(gate(), 40, 16);
    right->FindItem("PV")->SetValueText("0x1F");
    right->FindItem("PV")->SetAlias("preset value");
    right->FindItem("Q")->SetAlias("count");
    left->FindItem("A")->SetValueText("1");
    left->lowerLabel = left->upperLabel = 0; // both: written as upper only

    TOdkaz* start = sheet->AddLink(16, 24, "start", true);
    TOdkaz* sum = sheet->AddLink(264, 48, "sum", false);
    sum->SetFormat(-10);
    sum->SetAlias(std::string("součet"_w));
    TOdkaz* alarm = sheet->AddLink(264, 72, "|alarm", false);
    alarm->SetFormat(16);
    TBod* branch = sheet->AddPoint(152, 48);
    TBod* open = sheet->AddPoint(152, 160); // an open wire end
    connect(*pin(upper, "A"), start);
    connect(*pin(upper, "Q"), branch);
    connect(*pin(left, "Q"), branch);
    connect(*branch, pin(right, "EN"));
    connect(*pin(right, "Q"), sum);
    connect(*open, pin(left, "B"));
    sheet->AddComment(300, 200, std::string("Dvě čerpadla\n  se střídají"_w));
    sheet->AddComment(8, 8, "x");

    const std::vector<std::string> first = written(*sheet);
    for (const std::string& line : {
             std::string(" module[0]=AND2(40,16){"), std::string(" module[1]=AND2(40,96){"), std::string("  item A/=1"),
             std::string(" module[2]=CNT(200,40){"), std::string("  item Q:count=0"),
             std::string("  item PV:\"preset value\"/=0x1F"), std::string("  item LIM\\=0"),
             std::string(" point[0]=\"start\":3(16,24)"), std::string(" point[1]=\"sum\":4-10=součet(264,48)"_w),
             std::string(" point[2]=\"|alarm\":4+16(264,72)"), std::string(" point[3]=(152,48)"),
             std::string(" point[3]->pin[2:\"EN\"]"), std::string(" point[4]->pin[1:\"B\"]"),
             std::string(" pin[0:A]->point[0]"), std::string(" pin[0:Q]->point[3]"), std::string(" pin[1:Q]->point[3]"),
             std::string(" pin[2:Q]->point[1]"), std::string(" remark(300,200){"), std::string("  >  se střídají"_w),
             std::string(" title Čerpadla"_w), std::string(" docnum ") })
        EXPECT_TRUE(has(first, line)) << toUtf8(line);

    TSchema* copy = reader();
    ASSERT_EQ(readScheme(*copy, joinLines(first)), "");
    EXPECT_EQ(written(*copy), first);
    ASSERT_EQ(copy->elements.size(), 3u);
    TGrafPrvek& counterCopy = *copy->elements[2];
    EXPECT_EQ(counterCopy.FindItem("PV")->CurrentValue(), 0x1F);
    EXPECT_EQ(counterCopy.upperLabel, 2);
    EXPECT_EQ(counterCopy.lowerLabel, 3);
    EXPECT_EQ(copy->elements[1]->upperLabel, 0);
    EXPECT_EQ(copy->elements[1]->lowerLabel, -1);
    ASSERT_EQ(copy->comments.size(), 2u);
    EXPECT_EQ(copy->comments[0]->lines.size(), 2u);
    const TOdkaz* sumCopy = copy->wires[9]->AsLink();
    ASSERT_TRUE(sumCopy);
    EXPECT_EQ(sumCopy->format, -10);
    EXPECT_EQ(sumCopy->alias, std::string("součet"_w));
    EXPECT_EQ(counterCopy.pins[0]->incoming.size(), 1u);
    EXPECT_EQ(chainEnd(copy->elements[0]->pins[2].get()), counterCopy.pins[0].get());
}

TEST_F(SchemeFile, ReaderErrors)
{
    gate();
    const std::string element = " module[0]=AND2(0,0){\n }\n";
    const std::string point = " point[0]=(8,8)\n";
    const struct {
        std::string body; // after the header line
        std::string message;
    } cases[] = {
        { " foo\n}", "Unknown keyword: foo" },
        { "", "Unexpected end of file" },
        { " module[1]=AND2(0,0){\n }\n}", "index 0 expected" },
        { " module[0]=NAND(0,0){\n }\n}", "Unknown module type:NAND" },
        { " module[0]=AND2 0,0){\n }\n}", "( expected" },
        { " module[0]=AND2(0 0){\n }\n}", ", expected" },
        { " module[0]=AND2(0,0)\n}", "{ expected" },
        { " module[x]=AND2(0,0){\n }\n}", "'x' is not a valid integer value" },
        { " module[0]=AND2(0,0){\n  itm A=1\n }\n}", "keyword item expected" },
        { " module[0]=AND2(0,0){\n  item A=zz\n }\n}", "Unknown item name:zz" },
        { " module[0]=AND2(2147483647,0){\n }\n}", "Coordinate 2147483647 out of range" },
        { " point[0](8,8)\n}", "= or - expected" },
        { point + " point[0]=(16,8)\n}", "Duplicite B index 0" },
        { point + " point[0]-point[0]\n}", "-> expected" },
        { point + " point[0]->point[3]\n}", "Target B index 3 out of range <0,0>" },
        { point + " point[0]->pin[0:A]\n}", "Target Prvek index 0 out of range <0,-1>" },
        { element + point + " point[0]->pin[0:Z]\n}", "Unknown target Pin name: AND2:Z" },
        { point + " point[0]->wire[0]\n}", "unknown keyword" },
        { point + " point[4]->point[0]\n}", "List index out of bounds (4)" },
        { point + " point[0]->point[0]\n}", "TBod:Odkaz=this" },
        { " point[0]=\"run\"4(8,8)\n}", ": expected" },
        { element + " pin[1:A]->pin[0:B]\n}", "Prvek index 1 out of range <0,0>" },
        { element + " pin[0:Z]->pin[0:B]\n}", "Unknown Pin name" },
        { element + " pin[0:A]>pin[0:B]\n}", "-> expected" },
        { " remark(0,0){\n  x\n }\n}", "> expected" },
    };
    for (const auto& c : cases) {
        sheet->AddComment(0, 0, "old");
        EXPECT_EQ(readScheme(*sheet, "scheme S{\n" + c.body), c.message) << c.body;
        // What was read is gone again, the old content too.
        EXPECT_TRUE(sheet->elements.empty() && sheet->wires.empty() && sheet->comments.empty()) << c.body;
    }
    EXPECT_EQ(readScheme(*sheet, "sheme S{\n}"), "keyword scheme expected");
    EXPECT_EQ(readScheme(*sheet, "scheme S}"), "{ expected");
    EXPECT_EQ(readScheme(*sheet, "scheme \"S{\n}"), std::string("Neuzavřené uvozovky"_w));
}

TEST_F(SchemeFile, CzechKeywordsReadLikeEnglishOnes)
{
    motor();
    sheet->AddComment(8, 200, "hello");
    std::string text = joinLines(written(*sheet));
    for (auto [english, czech] : { std::pair { "scheme", "schema" }, { "module", "prvek" }, { "point", "bod" },
                                   { "remark", "koment" } })
        for (std::size_t at; (at = text.find(english)) != std::string::npos;)
            text.replace(at, std::string(english).size(), czech);
    TSchema* copy = reader();
    ASSERT_EQ(readScheme(*copy, text), "");
    EXPECT_EQ(written(*copy), written(*sheet));
}

TEST_F(SchemeFile, ItemLinesAndPinNames)
{
    gate();
    // An item the module lacks is skipped; "_A" names A; aliases of the
    // module's items are found as well.
    ASSERT_EQ(readScheme(*sheet, "scheme S{\n module[0]=AND2(0,0){\n  item GONE:x/=5\n  item _A:first=1\n"
                                 "  item B\\=1\n }\n point[0]=(80,8)\n pin[0:_A]->point[0]\n"
                                 " point[0]->pin[0:_B]\n}"),
              "");
    TGrafPrvek& element = *sheet->elements[0];
    EXPECT_EQ(element.FindItem("A")->alias, "first");
    EXPECT_EQ(element.FindItem("A")->CurrentValue(), 1);
    EXPECT_EQ(element.lowerLabel, 1);
    EXPECT_EQ(element.pins[0]->target, sheet->wires[3]);
    EXPECT_EQ(sheet->wires[3]->target, element.pins[1].get());

    // Point numbers may skip: the fifth entry read becomes point 2.
    ASSERT_EQ(readScheme(*sheet, "scheme S{\n point[0]=(8,8)\n point[1]=(16,8)\n point[5]=(24,8)\n"
                                 " point[2]->point[0]\n}"),
              "");
    EXPECT_EQ(sheet->wires[2]->target, sheet->wires[0]);
}

TEST_F(SchemeFile, LinkFormatsAreWrittenWithTheirSign)
{
    const struct {
        int32_t format;
        std::string line;
    } cases[] = {
        { -10, " point[0]=\"run\":4-10(120,48)" },
        { 16, " point[0]=\"run\":4+16(120,48)" },
        { 0, " point[0]=\"run\":4(120,48)" },
    };
    for (const auto& c : cases) {
        sheet->Clear();
        sheet->AddLink(120, 48, "run", false)->SetFormat(c.format);
        const auto lines = written(*sheet);
        EXPECT_EQ(lines[1], c.line);
        TSchema* copy = reader();
        ASSERT_EQ(readScheme(*copy, joinLines(lines)), "");
        EXPECT_EQ(copy->wires[0]->AsLink()->format, c.format);
        EXPECT_TRUE(copy->wires[0]->AsLink()->IsTarget());
    }
}

TEST_F(SchemeFile, LabelItemsAsTheUserLeftThem)
{
    TPrototyp& counter = module("CNT", { { "EN", 1, 10, true }, { "PV", 16, 16 }, { "LIM", 8, 10 } }, { QPoint(0, 8) });
    counter.upper = 1;
    counter.lower = 2;
    TGrafPrvek* element = sheet->AddElement(counter, 0, 0);
    element->upperLabel = -1;  // cleared: not written, the default comes back
    element->lowerLabel = 0;   // another item
    const auto lines = written(*sheet);
    EXPECT_EQ(lines[2], "  item EN\\=0");
    EXPECT_EQ(lines[3], "  item PV=0x0000");
    EXPECT_EQ(lines[4], "  item LIM=0");
    TSchema* copy = reader();
    ASSERT_EQ(readScheme(*copy, joinLines(lines)), "");
    EXPECT_EQ(copy->elements[0]->upperLabel, 1);
    EXPECT_EQ(copy->elements[0]->lowerLabel, 0);
}

TEST_F(SchemeFile, TheHeaderNamesTheSheetAndTheNameSurvivesWritingAndReading)
{
    const struct {
        std::string header;
        std::string name;
    } cases[] = {
        { "scheme \"Sheet.old\"{", "Sheet" },
        { "scheme \"Motor.sch\"{", "Motor" },
        { "scheme \"a.b.c\"{", "a.b" },
        { "scheme \"...\"{", ".." },
        { "scheme \"x..\"{", "x." },
        { "scheme{", "tank" }, // from the file name
        { "scheme \".x\"{", "NoName" },
        { "scheme \"\"{", "NoName" },
    };
    for (const auto& c : cases) {
        writeBytes(dir() / "tank.sch", c.header + "\r\n}\r\n");
        ASSERT_EQ(sheet->Load(text(dir() / "tank.sch")), "") << c.header;
        EXPECT_EQ(sheet->name, c.name) << c.header;
        EXPECT_FALSE(sheet->modified);
        TSchema* copy = reader();
        ASSERT_EQ(readScheme(*copy, joinLines(written(*sheet))), "") << c.header;
        EXPECT_EQ(copy->name, c.name) << c.header;
    }
}

TEST_F(SchemeFile, ATypedSheetNameCannotHoldADot)
{
    EXPECT_EQ(errorOf([&] { sheet->SetName("Ventil.v2"); }),
              std::string("Název listu nesmí obsahovat tečku: Ventil.v2"_w));
    EXPECT_EQ(sheet->name, "List1");
    // A file name with dots names the sheet as reading it back does.
    const std::string file = text(dir() / "Ventil.v2.sch");
    ASSERT_EQ(sheet->Save(file), "");
    EXPECT_EQ(sheet->name, "Ventil.v2");
    TSchema* copy = reader();
    ASSERT_EQ(copy->Load(file), "");
    EXPECT_EQ(copy->name, "Ventil.v2");
}

TEST(FileNames, ExtensionBackupAndShortNameRules)
{
    const struct {
        std::string given, saved, backup, shortName;
    } cases[] = {
        { "C:\\work\\tank", "C:\\work\\tank.sch", "C:\\work\\tank.zls", "tank.sch" },
        { "C:\\work.old\\tank", "C:\\work.old\\tank.sch", "C:\\work.old\\tank.zls", "tank.sch" },
        { "tank.abcd", "tank.abcd.sch", "tank.abcd.zls", "tank.abcd.sch" },
        { "/home/u/work.old/tank", "/home/u/work.old/tank.sch", "/home/u/work.old/tank.zls", "tank.sch" },
        { "D:tank.sch", "D:tank.sch", "D:tank.zls", "tank.sch" },
        { "a/b\\c.s", "a/b\\c.s", "a/b\\c.zls", "c.s" },
    };
    for (const auto& c : cases) {
        const std::string saved = withDefaultExtension(c.given, "sch");
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(backupFileName(saved, "zls"), c.backup);
        EXPECT_EQ(shortFileName(saved), c.shortName);
    }
}

TEST_F(SchemeFile, SaveKeepsTheOldFileAsBackupAndLoadReadsItBack)
{
    motor();
    const std::string file = text(dir() / "tank");
    ASSERT_EQ(sheet->Save(file), "");
    const std::filesystem::path saved = dir() / "tank.sch";
    EXPECT_EQ(sheet->fileName, file + ".sch");
    EXPECT_EQ(sheet->name, "tank"); // as reading the file back names it
    EXPECT_FALSE(sheet->modified);
    EXPECT_EQ(docEvents.statuses, (std::vector<std::string> { std::string("Ukládá se "_w) + file + ".sch",
                                                              std::string("Uloženo."_w) }));
    const std::string firstBytes = fileBytes(saved);
    EXPECT_EQ(firstBytes.substr(0, 14), "scheme tank{\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir() / "tank.zls"));

    sheet->AddPoint(200, 200);
    ASSERT_EQ(sheet->Save(file + ".sch"), "");
    EXPECT_EQ(fileBytes(dir() / "tank.zls"), firstBytes);
    EXPECT_NE(fileBytes(saved), firstBytes);
    EXPECT_FALSE(std::filesystem::exists(temporaryFileName(saved)));

    TSchema* copy = reader();
    copy->AddComment(0, 0, "discarded");
    ASSERT_EQ(copy->Load(file + ".sch"), "");
    EXPECT_EQ(copy->name, "tank");
    EXPECT_EQ(copy->fileName, file + ".sch");
    EXPECT_EQ(copy->elements.size(), 1u);
    EXPECT_TRUE(copy->comments.empty());
    EXPECT_FALSE(copy->modified);
}

TEST_F(SchemeFile, AFailedLoadNamesTheLineAndUnbindsTheSheet)
{
    gate();
    const std::filesystem::path path = dir() / "bad.sch";
    writeBytes(path, "scheme Bad{\r\n module[0]=AND2(0,0){\r\n  item A=1\r\n }\r\n point[0]=(8,8)\r\n point[3]->point[0]\r\n}\r\n");
    const std::string file = text(path);
    EXPECT_EQ(sheet->Load(file), "Error line 6: \" point[3]->point[0]\" List index out of bounds (3)");
    EXPECT_TRUE(sheet->elements.empty());
    EXPECT_EQ(sheet->fileName, ""); // a plain save cannot overwrite the file
    EXPECT_FALSE(sheet->modified);
    EXPECT_EQ(docEvents.statuses.back(), std::string("Chyba při načítání souboru "_w) + file);

    writeBytes(path, "scheme Bad{\r\n");
    EXPECT_EQ(sheet->Load(file), "Error line 1: \"scheme Bad{\" Unexpected end of file");

    const std::string missing = text(dir() / "missing.sch");
    EXPECT_EQ(sheet->Load(missing).rfind("Cannot open file", 0), 0u);
    EXPECT_EQ(sheet->fileName, "");
}

TEST_F(SchemeFile, ASaveIntoAMissingDirectoryNamesTheFile)
{
    const std::string file = text(dir() / "none" / "tank.sch");
    EXPECT_EQ(sheet->Save(file), "Cannot create file \"" + file + "\": No such file or directory");
}

TEST_F(SchemeFile, AFailedSaveLeavesTheFileAndTheSheetModified)
{
    motor();
    const std::string file = text(dir() / "tank.sch");
    ASSERT_EQ(sheet->Save(file), "");
    const std::string before = fileBytes(dir() / "tank.sch");
    sheet->AddPoint(200, 200);
    fs.fault = FaultyFileSystem::Fault::Flush;
    EXPECT_EQ(sheet->Save(file), "Cannot write file: injected flush");
    EXPECT_EQ(docEvents.statuses.back(), std::string("Chyba při ukládání souboru "_w) + file);
    EXPECT_EQ(fileBytes(dir() / "tank.sch"), before);
    EXPECT_FALSE(std::filesystem::exists(dir() / "tank.zls"));
    EXPECT_FALSE(std::filesystem::exists(temporaryFileName(dir() / "tank.sch")));
    EXPECT_TRUE(sheet->modified);
}
