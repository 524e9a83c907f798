// The project file, the work file, the recent projects and saving that
// survives failures.

#include "DocumentFixture.h"

#include "TKoment.h"
#include "TLibReader.h"
#include "TSettingsFile.h"

using namespace qx;
using namespace qx::test;

namespace {

const std::filesystem::path kSample = std::filesystem::path(QUORIX_TEST_DATA) / "linka.qpr";

class ProjectFile : public DocumentTest {
protected:
    // The project as a file in the temporary directory.
    std::string put(const std::string& name, const std::string& content)
    {
        writeBytes(dir() / name, content);
        return text(dir() / name);
    }

    std::string projectText()
    {
        std::vector<std::string> lines;
        project.Write(lines);
        return joinLines(lines);
    }
};

// The project on the standard modules of workspace/.
class SampleProject : public ProjectFile {
protected:
    SampleProject()
    {
        EXPECT_EQ(loadLibrary(library, std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace"), "");
    }
};

} // namespace

TEST_F(SampleProject, OpenThenSaveReproducesTheFileByteForByte)
{
    const std::string sample = fileBytes(kSample);
    const std::string file = put("linka.qpr", sample);
    ASSERT_EQ(project.Open(file), "");
    EXPECT_EQ(project.name, "Linka");
    EXPECT_EQ(project.loop, 10);
    EXPECT_EQ(project.pbadr, 3);
    EXPECT_EQ(project.address, 3);
    ASSERT_EQ(project.sheets.size(), 2u);
    EXPECT_EQ(project.sheets[1]->name, std::string("Výstup"_w));
    EXPECT_FALSE(project.Unsaved());
    EXPECT_FALSE(project.compiled);
    EXPECT_EQ(docEvents.caption, "Quorix: Linka (" + file + ")");
    // A source link on the first sheet is bound to its definition on the second.
    const TOdkaz* scale = project.links.FindSource("scale");
    ASSERT_TRUE(scale && scale->target);
    EXPECT_EQ(scale->target->sheet, project.sheets[1].get());
    EXPECT_EQ(project.links.FindDefinition("alarm")->sheet, project.sheets[1].get());

    EXPECT_EQ(projectText(), sample);
    project.sheets[0]->AddPoint(400, 400);
    ASSERT_EQ(project.Save(file), "");
    EXPECT_EQ(fileBytes(dir() / "linka.zqp"), sample);
    EXPECT_FALSE(project.Unsaved());
}

TEST_F(ProjectFile, SettingsLinesAndKeywordSynonyms)
{
    const struct {
        std::string text;
        int32_t loop, pbadr;
        std::size_t sheets;
    } cases[] = {
        { "project \"P\"{\r\n}\r\n", 5, 1, 0 },
        { "projekt P{\r\n smycka = 7 ;\r\n pbadresa=2;\r\n schema A{\r\n }\r\n}\r\n", 7, 2, 1 },
        { "project \"P\"{\r\n pbadr = 12 ;\r\n loop=20;\r\n scheme{\r\n }\r\n scheme B{\r\n }\r\n}\r\n", 20, 12, 2 },
    };
    for (const auto& c : cases) {
        project.loop = 99;
        ASSERT_EQ(project.Open(put("p.qpr", c.text)), "") << c.text;
        EXPECT_EQ(project.name, "P");
        EXPECT_EQ(project.loop, c.loop) << c.text;
        EXPECT_EQ(project.pbadr, c.pbadr) << c.text;
        EXPECT_EQ(project.address, c.pbadr) << c.text;
        EXPECT_EQ(project.sheets.size(), c.sheets) << c.text;
    }
    EXPECT_EQ(project.sheets[0]->name, "List1"); // a scheme without a name keeps the new sheet's
}

TEST_F(ProjectFile, ReaderErrors)
{
    const struct {
        std::string text, message;
    } cases[] = {
        { "scheme A{\r\n}\r\n", "keyword projekt expected" },
        { "project \"P\" loop=1;\r\n}\r\n", "{ expected" },
        { "project \"P\"{\r\n loop 5;\r\n}\r\n", "= expected" },
        { "project \"P\"{\r\n pbadr=5\r\n}\r\n", "; expected" },
        { "project \"P\"{\r\n delay=5;\r\n}\r\n", "} expected" },
        { "project \"P\"{\r\n loop=5;\r\n", "} expected" },
        { "project \"P\"{\r\n scheme A{\r\n  foo\r\n }\r\n}\r\n", "Error line 3: \"  foo\" Unknown keyword: foo" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(project.Open(put("p.qpr", c.text)), c.message) << c.text;
}

TEST_F(ProjectFile, ASecondSheetThatFailsLeavesTheFirstAndUnbindsTheProject)
{
    gate();
    const std::string file = put("p.qpr", "project \"P\"{\r\n"
                                          " scheme A{\r\n"
                                          "  module[0]=AND2(0,0){\r\n"
                                          "  }\r\n"
                                          " }\r\n"
                                          " scheme B{\r\n"
                                          "  module[0]=AND2(0,0){\r\n"
                                          "  }\r\n"
                                          "  module[0]=AND2(8,0){\r\n"
                                          "  }\r\n"
                                          " }\r\n"
                                          "}\r\n");
    const std::string before = fileBytes(dir() / "p.qpr");
    EXPECT_EQ(project.Open(file), "Error line 9: \"  module[0]=AND2(8,0){\" index 1 expected");
    ASSERT_EQ(project.sheets.size(), 2u);
    EXPECT_EQ(project.sheets[0]->elements.size(), 1u);
    EXPECT_TRUE(project.sheets[1]->elements.empty());
    EXPECT_EQ(project.sheets[1]->name, "B");
    // Bound to no file: saving asks for a name instead of replacing the file.
    EXPECT_EQ(project.fileName, "");
    EXPECT_EQ(docEvents.caption, std::string("Quorix: P (<neuložen>)"_w));
    EXPECT_EQ(fileBytes(dir() / "p.qpr"), before);
    EXPECT_EQ(project.recent.Entries().front(), file);

    EXPECT_EQ(project.Open(text(dir() / "none.qpr")).rfind("Cannot open file", 0), 0u);
    EXPECT_EQ(project.fileName, "");
    EXPECT_TRUE(project.sheets.empty());
    EXPECT_FALSE(project.Unsaved());
}

TEST_F(ProjectFile, SaveWritesTheFileTheBackupAndTheWorkFile)
{
    EXPECT_EQ(project.Caption(), std::string("Quorix: Nový projekt (<neuložen>)"_w));
    fs.fixedTime = QDateTime(QDate(2005, 1, 28), QTime(9, 5, 7)).toSecsSinceEpoch();
    project.SetName("Linka.v2");
    sheet->AddComment(8, 8, "first");
    const std::string base = text(dir() / "line");
    ASSERT_EQ(project.Save(base), "");
    const std::string file = base + ".qpr";
    EXPECT_EQ(project.fileName, file);
    EXPECT_EQ(project.shortFileName, "line.qpr");
    EXPECT_EQ(project.fileTime, "28.1.2005 9:05:07");
    EXPECT_EQ(project.name, "Linka"); // the work file takes no "." in the name
    EXPECT_EQ(docEvents.caption, "Quorix: Linka (" + file + ")");
    EXPECT_FALSE(project.Unsaved());
    EXPECT_FALSE(std::filesystem::exists(dir() / "line.zqp"));
    const std::string first = fileBytes(dir() / "line.qpr");
    EXPECT_EQ(first, "project \"Linka.v2\"{\r\n loop=5;\r\n pbadr=1;\r\n scheme List1{\r\n  remark(8,8){\r\n   >first\r\n"
                     "  }\r\n  title List1\r\n  author \r\n  docnum \r\n  revision \r\n }\r\n}\r\n");
    EXPECT_EQ(fileBytes(dir() / "work.tqp"), "file \"" + file + "\"\r\nproject \"Linka\"{\r\n scheme List1{\r\n"
                                             "  remark(8,8){\r\n   >first\r\n  }\r\n  title List1\r\n  author \r\n"
                                             "  docnum \r\n  revision \r\n }\r\n}\r\n");

    sheet->AddComment(16, 16, "second");
    ASSERT_EQ(project.Save(file), "");
    EXPECT_EQ(fileBytes(dir() / "line.zqp"), first);
    EXPECT_NE(fileBytes(dir() / "line.qpr"), first);

    // A project with an empty name takes the short file name.
    project.SetName("");
    ASSERT_EQ(project.Save(file), "");
    EXPECT_EQ(project.name, "line");
}

TEST_F(ProjectFile, AFailedSaveLeavesTheFileAndItsBackupAsTheyWere)
{
    using F = FaultyFileSystem::Fault;
    // Every step of a save over an existing file, failed once each, with
    // hard links and with the copy a file system without them needs.
    const struct {
        bool hardLinks;
        F fault;
        int call;
        std::string message;
    } cases[] = {
        { true, F::Create, 1, "Cannot create file: injected" }, // the new content
        { true, F::Write, 1, "Cannot write file: injected" },
        { true, F::Flush, 1, "Cannot write file: injected flush" },
        { true, F::Close, 1, "Cannot write file: injected close" },
        { true, F::Remove, 1, "Cannot delete file: injected" }, // a second name left by an interrupted save
        { true, F::Link, 1, "Cannot link file: injected" }, // the old file's second name
        { true, F::Rename, 1, "Cannot rename file: injected" }, // the new file over the old
        { true, F::Rename, 2, "Cannot rename file: injected" }, // the second name over the backup
        { false, F::Read, 1, "Cannot open file: injected" }, // the copy of the old file
        { false, F::Create, 2, "Cannot create file: injected" },
        { false, F::Write, 2, "Cannot write file: injected" },
        { false, F::Flush, 2, "Cannot write file: injected flush" },
        { false, F::Close, 2, "Cannot write file: injected close" },
        { false, F::Rename, 1, "Cannot rename file: injected" },
        { false, F::Rename, 2, "Cannot rename file: injected" },
    };
    const std::string file = text(dir() / "p.qpr");
    const std::filesystem::path secondName = temporaryFileName(dir() / "p.zqp");
    sheet->AddComment(8, 8, "old");
    ASSERT_EQ(project.Save(file), "");
    sheet->AddComment(16, 16, "older");
    ASSERT_EQ(project.Save(file), "");
    const std::string saved = fileBytes(dir() / "p.qpr");
    const std::string backup = fileBytes(dir() / "p.zqp");
    const std::string work = fileBytes(dir() / "work.tqp");
    ASSERT_NE(saved, backup);
    for (const auto& c : cases) {
        const std::string which = c.message + " #" + std::to_string(c.call) + (c.hardLinks ? "" : " copying");
        if (c.fault == F::Remove)
            writeBytes(secondName, "stale");
        sheet->AddComment(24, 24, "new");
        fs.hardLinks = c.hardLinks;
        fs.Inject(c.fault, c.call);
        EXPECT_EQ(project.Save(file), c.message) << which;
        fs.Inject(F::None);
        EXPECT_EQ(fileBytes(dir() / "p.qpr"), saved) << which;
        EXPECT_EQ(fileBytes(dir() / "p.zqp"), backup) << which;
        EXPECT_FALSE(std::filesystem::exists(temporaryFileName(dir() / "p.qpr"))) << which;
        EXPECT_FALSE(std::filesystem::exists(secondName)) << which;
        EXPECT_EQ(fileBytes(dir() / "work.tqp"), work) << which;
        EXPECT_TRUE(project.Unsaved()) << which; // still to be saved
        sheet->Delete(sheet->comments.back().get());
    }

    // Copying where there are no hard links makes the same backup.
    sheet->AddComment(24, 24, "new");
    fs.hardLinks = false;
    ASSERT_EQ(project.Save(file), "");
    EXPECT_EQ(fileBytes(dir() / "p.zqp"), saved);
    EXPECT_NE(fileBytes(dir() / "p.qpr"), saved);
    EXPECT_FALSE(std::filesystem::exists(secondName));
}

TEST_F(ProjectFile, FindLastProjectReopensOrOffersTheWorkCopy)
{
    gate();
    EXPECT_FALSE(project.FindLastProject()); // no work file
    EXPECT_TRUE(docEvents.questions.empty());

    TSchema* sheet = project.NewSheet();
    project.SetName("Line");
    sheet->AddElement("AND2", 40, 40);
    project.NewSheet()->AddComment(8, 8, "two");
    const std::string file = text(dir() / "line.qpr");
    ASSERT_EQ(project.Save(file), "");
    TSettingsFile settings;
    project.recent.Bind(&settings);

    // The project file wins over the copy in the work file.
    writeBytes(dir() / "line.qpr", "project \"From file\"{\r\n}\r\n");
    EXPECT_TRUE(project.FindLastProject());
    EXPECT_EQ(project.name, "From file");
    EXPECT_EQ(project.fileName, file);
    EXPECT_FALSE(project.fileTime.empty());
    EXPECT_EQ(project.recent.Entries(), std::vector<std::string> { file });
    EXPECT_TRUE(docEvents.questions.empty());

    // The file is gone: the work copy is offered.
    std::filesystem::remove(dir() / "line.qpr");
    EXPECT_FALSE(project.FindLastProject());
    EXPECT_EQ(docEvents.questions, std::vector<std::string> { std::string("Dotaz: Nebyl nalezen minulý projekt. Otevřít zálohu?"_w) });
    EXPECT_TRUE(project.sheets.empty());

    docEvents.answer = true;
    EXPECT_TRUE(project.FindLastProject());
    EXPECT_EQ(project.name, "Line");
    EXPECT_EQ(project.fileName, file); // saving puts it back where it was
    ASSERT_EQ(project.sheets.size(), 2u);
    EXPECT_EQ(project.sheets[0]->elements.size(), 1u);
    EXPECT_EQ(project.sheets[1]->comments.size(), 1u);
    EXPECT_FALSE(project.Unsaved());

    // A damaged project file: reported, and the project is bound to no file.
    writeBytes(dir() / "line.qpr", "project \"X\"{\r\n scheme A{\r\n  bad\r\n }\r\n}\r\n");
    EXPECT_FALSE(project.FindLastProject());
    EXPECT_EQ(docEvents.messages.back(),
              std::string("Chyba při načítání souboru "_w) + file + ":Error line 3: \"  bad\" Unknown keyword: bad");
    EXPECT_EQ(project.fileName, "");
}

TEST_F(ProjectFile, RecentProjectsAreDistinctNewestFirstAndStored)
{
    TSettingsFile settings;
    settings.SetText("[LastOpened]\r\nFile0=\r\nFile1=old.qpr\r\n[MainSet]\r\nLeft=100\r\n");
    project.recent.Bind(&settings);
    EXPECT_EQ(project.recent.Entries(), std::vector<std::string> { "old.qpr" });

    project.Open(put("a.qpr", "project \"A\"{\r\n}\r\n"));
    const std::string a = text(dir() / "a.qpr");
    project.Open(put("b.qpr", "project \"B\"{\r\n}\r\n"));
    project.Open(a);
    EXPECT_EQ(project.recent.Entries(), (std::vector<std::string> { a, text(dir() / "b.qpr"), "old.qpr" }));
    EXPECT_EQ(settings.Text(), "[LastOpened]\r\nFile0=" + a + "\r\nFile1=" + text(dir() / "b.qpr")
                                   + "\r\nFile2=old.qpr\r\n[MainSet]\r\nLeft=100\r\n");

    for (int i = 0; i < 25; ++i)
        project.recent.Remember("p" + std::to_string(i));
    ASSERT_EQ(project.recent.Entries().size(), 20u);
    EXPECT_EQ(project.recent.Entries().front(), "p24");
    EXPECT_EQ(project.recent.Entries().back(), "p5");
    EXPECT_EQ(settings.ReadString("LastOpened", "File19"), "p5");
    project.recent.Remember("p5"); // the oldest comes back to the top
    EXPECT_EQ(project.recent.Entries().front(), "p5");
    EXPECT_EQ(project.recent.Entries().back(), "p6");
}

TEST_F(ProjectFile, TextsTheFormatsCannotHoldAreRefused)
{
    gate();
    TGrafPrvek* element = sheet->AddElement("AND2", 0, 0);
    TOdkaz* link = sheet->AddLink(80, 8, "run", false);
    const std::string quoted = "a\"b";
    const std::string refused = std::string("Text nesmí obsahovat uvozovky: "_w) + quoted;
    const std::function<void()> setters[] = {
        [&] { sheet->SetName(quoted); },
        [&] { project.SetName(quoted); },
        [&] { element->FindItem("A")->SetAlias(quoted); },
        [&] { element->FindItem("A")->SetValueText(quoted); },
        [&] { link->SetAlias(quoted); },
        [&] { link->Relabel(quoted); },
        [&] { link->EditDone(quoted); },
        [&] { sheet->AddLink(8, 8, quoted, true); },
        [&] { project.links.Rename("run", quoted); },
    };
    for (const auto& set : setters)
        EXPECT_EQ(errorOf(set), refused);
    EXPECT_EQ(errorOf([&] { link->SetAlias("two\r\nlines"); }),
              std::string("Text nesmí obsahovat konec řádku: two\r\nlines"_w));
    EXPECT_EQ(errorOf([&] { sheet->SetName("{"); }), std::string("Název listu nemůže být {"_w));
    EXPECT_EQ(sheet->name, "List1");
    EXPECT_EQ(link->label, "run");
    EXPECT_EQ(link->alias, "");
    EXPECT_EQ(element->FindItem("A")->valueText, "0");

    // A file name with a double quote cannot be recorded in the work file.
    EXPECT_EQ(project.Save(text(dir() / quoted)), std::string("Text nesmí obsahovat uvozovky: "_w) + text(dir() / quoted) + ".qpr");
    EXPECT_EQ(project.fileName, "");
}

TEST_F(ProjectFile, MovingSheetsSetsModified)
{
    TSchema* second = project.NewSheet();
    project.MoveSheet(second, +1); // already last
    EXPECT_FALSE(project.modified);
    project.MoveSheet(second, -1);
    EXPECT_EQ(project.sheets[0].get(), second);
    EXPECT_TRUE(project.Unsaved());
}
