// The page layout and title block dialogs on the offscreen platform.

#include "ModelFixture.h"

#include "TRazitko.h"
#include "TRozlozeni.h"
#include "TSettingsFile.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace qx::test {
namespace {

class WidgetEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // An existing QT_QPA_PLATFORM is kept; otherwise the offscreen platform is chosen, and it
        // has to be set here, before the QApplication below is constructed, since Qt picks its
        // platform at construction.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // argc and argv are static because QApplication keeps references to them for as long as it
        // lives; locals would dangle once SetUp returns.
        static int argc = 1;
        static char name[] = "qx_print_tests";
        static char* argv[] = { name, nullptr };
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    // Resetting here destroys the application after every test has run, so each test in the
    // program shares this one QApplication.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

// Registering from a namespace-scope initializer adds the environment before RUN_ALL_TESTS starts;
// Google Test takes ownership of the pointer, and the variable itself is never read.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);

// Keeps every sheet passed to SheetChanged, in call order, so a test can check both which sheets
// were asked to repaint and how many times.
struct RepaintEvents : RecordedEvents {
    void SheetChanged(TSchema& sheet) override { changed.push_back(&sheet); }
    std::vector<TSchema*> changed;
};

class PrintDialogs : public ModelTest {
protected:
    // Installing the recorder as the project's event receiver routes the dialogs' SheetChanged
    // calls into repaints.changed.
    PrintDialogs() { project.SetEvents(&repaints); }
    RepaintEvents repaints;
};

TEST_F(PrintDialogs, TitleBlockStoresEveryChangeAtOnce)
{
    sheet->SetAuthor("Jan");
    // Clearing the flag first lets the check after typing prove that the keystrokes themselves
    // marked the sheet modified.
    sheet->SetModified(false);
    TRazitko dialog(sheet);
    EXPECT_EQ(dialog.author->text(), "Jan");
    QTest::keyClicks(dialog.title, "Pump");
    // keyClicks appends to whatever text the field already showed, so only the last four
    // characters are compared.
    EXPECT_EQ(sheet->title.substr(sheet->title.size() - 4), "Pump") << "without closing the dialog";
    EXPECT_TRUE(sheet->modified);
    QTest::keyClicks(dialog.revision, "B");
    EXPECT_EQ(sheet->revision, "B");
    QTest::keyClicks(dialog.docnum, "D-1");
    EXPECT_EQ(sheet->docnum, "D-1");
    dialog.accept();
    // The vector must equal exactly one entry, so the edits made while typing raised no
    // SheetChanged and accept raised one for this sheet.
    EXPECT_EQ(repaints.changed, std::vector<TSchema*> { sheet });

    // With no sheet the fields are disabled, and accept must still run without one.
    TRazitko none(nullptr);
    EXPECT_FALSE(none.title->isEnabled());
    none.accept();
}

TEST_F(PrintDialogs, PageLayoutTakesValuesIntoTheProjectAndSettings)
{
    TSchema* second = project.NewSheet();
    TSettingsFile ini;
    TRozlozeni dialog(project, ini);
    EXPECT_EQ(dialog.left->value(), 5);
    EXPECT_TRUE(dialog.sizes[0]->isChecked());
    EXPECT_EQ(dialog.left->minimum(), 0);

    dialog.left->setValue(0);
    dialog.bottom->setValue(12);
    dialog.sizes[1]->setChecked(true);
    // Accept writes the margins and the page size chosen by sizes[1] into project.page and the
    // PrintSet section, then reports SheetChanged for every sheet in project order.
    dialog.accept();
    EXPECT_EQ(project.page.left, 0);
    EXPECT_EQ(project.page.bottom, 12);
    EXPECT_EQ(project.page.width, 756) << "A4 na výšku";
    EXPECT_EQ(project.page.height, 1084);
    EXPECT_EQ(ini.ReadInteger("PrintSet", "Page", -1), 1);
    EXPECT_EQ(ini.ReadInteger("PrintSet", "Bottom", -1), 12);
    // Logo was never touched, yet its default is written along with the other keys.
    EXPECT_EQ(ini.ReadString("PrintSet", "Logo"), "logo.bmp");
    EXPECT_EQ(repaints.changed, (std::vector<TSchema*> { sheet, second }));

    // Choosing a logo applies at once; a file that is not there shows none.
    dialog.right->setValue(9);
    // The right margin reaches the project without a second accept, so choosing a logo also takes
    // the current field values.
    dialog.ChooseLogo("/nonexistent/firma.bmp");
    EXPECT_EQ(project.page.logoFile, "/nonexistent/firma.bmp");
    EXPECT_EQ(project.page.right, 9);
}

} // namespace
} // namespace qx::test
