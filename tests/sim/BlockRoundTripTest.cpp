// The user-block round trip: the demo's control sheet exported as a block,
// read back by the library, used in place of the sheet in a new project,
// and run in the simulated controller beside the original demo loop by
// loop, with the same inputs and the same outputs.

#include "ControllerMemory.h"
#include "SimProgram.h"
#include "BlockExport.h"
#include "Cp1250.h"
#include "TCompilation.h"
#include "TGrafPrvek.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TModelEvents.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TPrototyp.h"
#include "TSchema.h"
#include "TSimRuntime.h"
#include "TTextMeasurer.h"
#include "TWarningSink.h"
#include "TextFile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace qx;
using qx::test::loadImages;
using qx::sim::TProcessImage;
using qx::sim::TSimRuntime;

namespace {

struct Events : TModelEvents {
    void Message(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

struct Warnings : TWarningSink {
    void warning(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

const std::filesystem::path kWorkspace = std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace";

class BlockRoundTrip : public ::testing::Test {
protected:
    BlockRoundTrip() { EXPECT_EQ(loadLibrary(library, kWorkspace), ""); }

    std::unique_ptr<TProjekt> demo()
    {
        auto project = std::make_unique<TProjekt>(&library);
        project->SetEvents(&events);
        project->SetMeasurer(&measurer);
        project->startDir = textPath(dir.path().toStdString());
        EXPECT_EQ(project->Open(pathText(kWorkspace / "demo.qpr")), "");
        EXPECT_EQ(project->sheets.size(), 2u); // the tank model, then the control
        return project;
    }

    // The block: the demo without its tank model. The level comes in through
    // the unbound "hladina" links, given aliases, the pump goes out through
    // "cerpadlo"; a definition nothing on the sheet reads ("starty") must be
    // an output as well.
    std::unique_ptr<TProjekt> controlBlock()
    {
        auto control = demo();
        control->DeleteSheet(control->sheets[0].get());
        control->SetName("Rizeni");
        int inputs = 0;
        for (TOdkaz* link : control->links.sources)
            if (link->Name() == "hladina")
                link->SetAlias("Hl" + std::to_string(++inputs));
        EXPECT_EQ(inputs, 3);
        control->links.FindDefinition("cerpadlo")->SetAlias("Pump");
        control->links.FindDefinition("starty")->SetAlias("Starts");
        return control;
    }

    static std::unique_ptr<TSimRuntime> load(TProjekt& project, std::string& error)
    {
        TImages images;
        TCompilation compilation(project, images);
        error = compilation.Compile();
        auto rt = std::make_unique<TSimRuntime>();
        loadImages(*rt, images);
        rt->setLoopMs(project.loop);
        rt->reset();
        return rt;
    }

    QTemporaryDir dir;
    TLibrary library;
    Events events;
    TFixedMeasurer measurer { 6, 12 };
};

} // namespace

TEST_F(BlockRoundTrip, TheControlSheetAsABlockRunsAsTheSheetDid)
{
    auto control = controlBlock();
    const std::filesystem::path users = userBlockDir(textPath(dir.path().toStdString()));
    const TBlockExportResult exported = ExportBlock(*control, users);
    ASSERT_TRUE(exported.ok) << exported.message;

    // The library reads it back without a warning.
    Warnings warnings;
    TLibReader reader(library, &warnings);
    ASSERT_NO_THROW(reader.readFile(exported.definition, "Rizeni.def"))
        << joinLines(readLines(exported.definition));
    EXPECT_EQ(warnings.texts, std::vector<std::string> {});
    const TPrototyp* block = library.find("Rizeni");
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->inputs, 3);
    ASSERT_EQ(block->outputs, 2);

    // The demo with the block in place of the control sheet.
    auto replaced = demo();
    replaced->DeleteSheet(replaced->sheets[1].get());
    TSchema* sheet = replaced->NewSheet();
    TGrafPrvek* element = sheet->AddElement("Rizeni", 200, 40);
    ASSERT_NE(element, nullptr);
    for (int i = 0; i < 3; ++i) {
        TOdkaz* level = sheet->AddLink(100, 40 + 8 * i, "hladina", true);
        connect(*element->pins[std::size_t(i)], level);
    }
    TOdkaz* pump = sheet->AddLink(400, 48, "cerpadlo", false);
    connect(*pump, element->pins[3].get());
    TOdkaz* counted = sheet->AddLink(400, 56, "starty", false);
    connect(*counted, element->pins[4].get());

    std::string error;
    auto original = demo();
    auto expected = load(*original, error);
    ASSERT_EQ(error, "");
    auto actual = load(*replaced, error);
    ASSERT_EQ(error, "") << joinLines(readLines(exported.definition));

    // Start, let it fill and drain, stop, start again.
    struct Phase {
        int loops;
        int start;
        int stop;
    };
    const Phase phases[] = { { 50, 0, 0 }, { 900, 1, 0 }, { 100, 0, 1 }, { 300, 1, 0 } };
    const char* const outputs[] = { "DO0", "DO1", "AO0" };
    int loop = 0;
    for (const Phase& phase : phases) {
        for (TSimRuntime* rt : { expected.get(), actual.get() }) {
            rt->setInput("DI0=" + std::to_string(phase.start));
            rt->setInput("DI1=" + std::to_string(phase.stop));
        }
        for (int i = 0; i < phase.loops; ++i, ++loop) {
            for (TSimRuntime* rt : { expected.get(), actual.get() }) {
                rt->advanceMs(uint64_t(original->loop));
                rt->step();
                ASSERT_EQ(rt->fault(), "");
            }
            for (const char* name : outputs) {
                const TProcessImage::Signal terminal = TProcessImage::parseName(name);
                ASSERT_EQ(TProcessImage::read(actual->bus(), terminal), TProcessImage::read(expected->bus(), terminal))
                    << name << " in loop " << loop;
            }
        }
    }
    const auto startCount = [](TProjekt& project, TSimRuntime& rt) {
        const int32_t a = project.links.FindDefinition("starty")->SignalAddress();
        return rt.bus().peek16(uint32_t(a >> 3));
    };
    EXPECT_EQ(startCount(*replaced, *actual), startCount(*original, *expected));
    EXPECT_GT(startCount(*original, *expected), 0);
    // The table went through the pump's work, not only its rest.
    const TProcessImage::Signal level = TProcessImage::parseName("AO0");
    EXPECT_NE(TProcessImage::read(expected->bus(), level), 0u);
}

// quorix-cli export on a project derived from the demo writes a block that
// quorix-cli lib lists without warnings.
TEST_F(BlockRoundTrip, TheCommandLineExportIsListedByTheLibrary)
{
    const std::filesystem::path root = textPath(dir.path().toStdString());
    std::filesystem::copy(kWorkspace, root / "ws", std::filesystem::copy_options::recursive);
    auto control = controlBlock();
    ASSERT_EQ(control->Save(pathText(root / "rizeni.qpr")), "");

    const auto cli = [&](const QStringList& args, QString& out, QString& err) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QUORIX_CLI, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        out = QString::fromLocal8Bit(p.readAllStandardOutput());
        err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    };
    const QString ws = QString::fromStdString((root / "ws").string());
    QString out, err;
    ASSERT_EQ(cli({ "export", QString::fromStdString((root / "rizeni.qpr").string()), "--dir", ws }, out, err), 0)
        << err.toStdString();
    const QString def = QString::fromStdString((root / "ws" / "library" / "users" / "Rizeni.def").string());
    EXPECT_TRUE(out.contains(def)) << out.toStdString();
    EXPECT_TRUE(std::filesystem::exists(root / "ws" / "library" / "users" / "Rizeni.bmp"));

    ASSERT_EQ(cli({ "lib", "--dir", ws }, out, err), 0) << err.toStdString();
    EXPECT_EQ(err, "");
    EXPECT_TRUE(out.contains(QRegularExpression("(^|\n)Rizeni +group=")) ) << out.toStdString();

    // The demo itself has a definition nothing reads and no alias: refused,
    // nothing written.
    ASSERT_EQ(cli({ "export", QString::fromStdString((root / "ws" / "demo.qpr").string()), "--dir", ws, "--out",
                    dir.path() + "/none" },
                  out, err),
              1);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(root / "none" / "Demo.def"));
}
