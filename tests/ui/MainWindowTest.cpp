// The main window: its command table, modes, Run/Wait rule, messages,
// settings and the start-up sequence, on the offscreen platform.

#include "UiFixture.h"

#include "Cp1250.h"
#include "TController.h"
#include "THlavni_formular.h"
#include "TKnihovna_prvku.h"
#include "TLibrary.h"
#include "TLinkState.h"
#include "TModulePicture.h"
#include "TOdkaz.h"
#include "TProjekt.h"
#include "TSheetEditor.h"
#include "TSchema.h"
#include "TSheetView.h"
#include "TWindowPlacement.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPrinter>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <set>

using namespace qx;
using qx::test::UiFixture;

namespace {

// Converts CP1250 text from the program's own strings into a QString for comparing with widget
// text.
QString text(std::string_view cp1250) { return toUnicode(std::string(cp1250)); }

// A link's shown text on the sheet.
std::string shownLink(TSchema& sheet, const std::string& label)
{
    // Scans the sheet's wires for the link with the given name and returns the text it shows on
    // the sheet.
    for (TBod* wire : sheet.wires)
        if (auto* link = dynamic_cast<TOdkaz*>(wire); link && link->Name() == label)
            return link->DisplayText();
    // When no link has that name, a marker text naming the label is returned, so a failed compare
    // shows which label was missing.
    return "<no link " + label + ">";
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void commandTable_data();
    void commandTable();
    void noShortcutTwice();
    void tabMenuCommands();
    void compileWithoutSheets();
    void downloadWithoutSheets();
    void placementClamp_data();
    void placementClamp();
    void settingsRoundTrip();
    void brokenLibraryEndsStartUp();
    void startUpOpensCommandLineProject();
    void monitorDemoOnSimulator();
    void newProjectAndRenameQuestions();
    void recentProjectsAndSaveAs();
    void printSetAndPrinting();
    void createBlockJoinsLibraryWindow();
};

void MainWindowTest::commandTable_data()
{
    // Each row gives an action id, its caption and its shortcut text; an empty shortcut text gives
    // an empty QKeySequence, meaning no shortcut.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    const char* rows[][3] = {
        { "ProjektNovy", "Nový projekt", "" },
        { "ProjektOtevrit", "Otevřít", "Ctrl+O" },
        { "ProjektUlozit", "Uložit", "Ctrl+S" },
        { "ProjektUlozitJako", "Uložit jako", "Ctrl+Shift+S" },
        { "ProjektPrejmenovat", "Přejmenovat", "" },
        { "ProjektZavrit", "Zavřít", "" },
        { "ProjektNovyList", "Nový list", "Ctrl+N" },
        { "ProjektKompilace", "Kompilace", "Ctrl+F9" },
        { "ProjektDownload", "Download", "F2" },
        { "ProjektDownloadVzdy", "Download vždy", "Alt+F2" },
        { "ProjektInfo", "Info", "Ctrl+I" },
        { "ProjektKonec", "Konec", "Ctrl+Q" },
        { "Editace", "Editace", "Ctrl+E" },
        { "NastrojeKnihovna", "Knihovna prvků", "Ctrl+K" },
        { "NastrojeCOM", "COM", "Ctrl+Alt+C" },
        { "NastrojePLC", "PLC system", "Ctrl+Alt+F" },
        { "NastrojeUpgrade", "Upgrade", "" },
        { "NastrojeVytvorBlok", "Vytvoř blok", "" },
        { "NastrojeNajdiOdkaz", "Najdi odkaz", "Ctrl+F" },
        { "NastrojeAliasy", "Aliasy", "Ctrl+A" },
        { "NastrojePorovnat", "Porovnat projekty", "" },
        { "NastrojeKrizoveOdkazy", "Křížové odkazy", "" },
        { "NastrojePrubehy", "Průběhy", "" },
        { "Reset", "Reset", "Ctrl+F2" },
        { "Step", "Step", "F8" },
        { "Run", "Run", "F9" },
        { "TiskRozlozeni", "Rozložení", "" },
        { "TiskNastaveni", "Nastavení tiskárny", "" },
        { "TiskProjekt", "Vytiskni projekt", "" },
        { "NapovedaObsah", "Obsah", "F1" },
        { "NapovedaOProgramu", "O programu", "" },
        { "NazvyHodnoty", "Názvy", "F5" },
        { "Grid", "Grid off", "Ctrl+G" },
    };
    // The id also names the row, so a failing row is reported by its command id.
    for (const auto& row : rows)
        QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]) << QString::fromUtf8(row[2]);
}

// Every command of the table becomes an action with its caption and
// shortcut and a handler (the recent-projects row is a submenu).
void MainWindowTest::commandTable()
{
    QFETCH(QString, id);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    UiFixture f;
    auto w = f.window();
    // Action looks up the window's action by id; its caption and shortcut must match the row.
    QAction* action = w->Action(id.toStdString());
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    bool found = false;
    // The id must also appear in the static command table with a handler; the loop does not stop
    // at the first match, so every entry with that id is checked.
    for (const TMenuCommand& c : THlavni_formular::Commands())
        if (QString::fromUtf8(c.id.data(), c.id.size()) == id) {
            found = true;
            QVERIFY(c.handler != nullptr);
        }
    QVERIFY(found);
}

// Two actions of the window with one shortcut would make Qt fire neither.
void MainWindowTest::noShortcutTwice()
{
    UiFixture f;
    auto w = f.window();
    // Maps each shortcut's text to the name of the first action that had it; a second action with
    // the same text fails and names both actions.
    std::map<QString, QString> seen;
    for (QAction* a : w->actions()) {
        if (a->shortcut().isEmpty())
            continue;
        const QString key = a->shortcut().toString();
        QVERIFY2(!seen.count(key), qPrintable(key + " on " + seen[key] + " and " + a->objectName()));
        seen[key] = a->objectName();
    }
    // More than 20 distinct shortcuts must be seen, so a window whose actions had no shortcuts at
    // all would not pass.
    QVERIFY(seen.size() > 20);
}

void MainWindowTest::tabMenuCommands()
{
    // The tab menu's captions, expected in exactly this order.
    const QStringList captions = { "Uložit", "Uložit jako", "Nový", "Načíst", "Zavřít", "Dopředu", "Dozadu",
                                   "Přejmenovat", "Razítko", "Tisk" };
    QStringList got;
    for (const TMenuCommand& c : THlavni_formular::TabCommands())
        got << QString::fromUtf8(c.caption.data(), c.caption.size());
    QCOMPARE(got, captions);

    // Dopředu and Dozadu move the selected sheet and its tab.
    UiFixture f;
    auto w = f.window();
    // Three new sheets give tabs to move among; the first becomes current before the moves.
    w->ProjektNovyList();
    w->ProjektNovyList();
    w->ProjektNovyList();
    w->Tabs()->setCurrentIndex(0);
    TSchema* first = w->Project().sheets[0].get();
    QCOMPARE(w->Project().current, first);
    // ListDopredu moves the current sheet one place forward in the project's list and in the tab
    // bar, and the selected tab follows it, from 0 to 1.
    w->ListDopredu();
    QCOMPARE(w->Project().sheets[1].get(), first);
    QCOMPARE(w->Tabs()->tabText(1), text(first->name));
    QCOMPARE(w->Tabs()->currentIndex(), 1);
    w->ListDozadu();
    w->ListDozadu(); // nothing happens at the first place
    QCOMPARE(w->Project().sheets[0].get(), first);
}

void MainWindowTest::compileWithoutSheets()
{
    UiFixture f;
    auto w = f.window();
    // A fresh window has no sheets; compiling tells one message and starts neither the controller
    // nor the window's timer.
    QVERIFY(w->Project().sheets.empty());
    w->Action("ProjektKompilace")->trigger();
    QCOMPARE(f.told, QStringList { "Není co kompilovat." });
    QVERIFY(!w->Controller().Running());
    QVERIFY(!w->TimerActive());
}

void MainWindowTest::downloadWithoutSheets()
{
    UiFixture f;
    auto w = f.window();
    w->Action("ProjektDownload")->trigger();
    // Download likewise tells one message and leaves no download request in the controller's
    // state.
    QCOMPARE(f.told, QStringList { "Není co nahrát." });
    QVERIFY(!w->Controller().Running());
    QVERIFY(!w->Controller().State().downloadRequested);
}

void MainWindowTest::placementClamp_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("placed");
    // Worked case: 5000 on a 1024 screen is placed at 974, which is 1024 minus 50; a negative
    // value goes to 0, and 974 itself is the limit.
    QTest::newRow("left beyond a 1024 screen") << 5000 << 1024 << 974;
    QTest::newRow("negative top") << -30 << 768 << 0;
    QTest::newRow("inside") << 300 << 1024 << 300;
    QTest::newRow("at the limit") << 974 << 1024 << 974;
}

void MainWindowTest::placementClamp()
{
    QFETCH(int, value);
    QFETCH(int, screen);
    QFETCH(int, placed);
    // Clamp takes the stored value and the screen extent; for the first row Clamp(5000, 1024)
    // gives 974.
    QCOMPARE(TWindowPlacement::Clamp(value, screen), placed);
}

// The window and the library window come back where they were, with the
// sheet that was selected; a stored position off the screen is pulled back.
void MainWindowTest::settingsRoundTrip()
{
    UiFixture f;
    f.copyWorkspace();
    // The expected clamped positions follow from the primary screen's size on the offscreen
    // platform.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // Left=5000 for both windows and Top=-7 for the main window lie off the screen; Page=1 and
    // Opened=1 ask for the library window shown on page 1.
    f.writeFile("quorix.ini", "[MainSet]\r\nLeft=5000\r\nTop=-7\r\nWidth=700\r\nHeight=500\r\n"
                              "[LibSet]\r\nLeft=5000\r\nTop=20\r\nPage=1\r\nOpened=1\r\n");
    {
        auto w = f.window();
        // Left 5000 becomes the screen width minus 50 and Top -7 becomes 0; the library window's
        // top of 20 stays.
        QCOMPARE(w->pos(), QPoint(screen.width() - 50, 0));
        QCOMPARE(w->LibraryWindow().pos(), QPoint(screen.width() - 50, 20));
        QVERIFY(w->StartUp(QString::fromStdString((f.startDir() / "demo.qpr").string())));
        // The demo has two sheets, so tab index 1 is the second one.
        QCOMPARE(w->Tabs()->count(), 2);
        QCOMPARE(w->LibraryWindow().Page(), 1);
        QVERIFY(w->LibraryWindow().isVisible());
        w->Tabs()->setCurrentIndex(1);
        // The new position, size, selected tab and closed library window are what the saved file
        // must hold after close.
        w->move(120, 90);
        w->resize(640, 470);
        w->LibraryWindow().close();
        // Closing the window writes quorix.ini, which is read back below; File0 under LastOpened
        // records the demo path.
        QVERIFY(w->close());
    }
    TSettingsFile saved;
    saved.Load(TFileSystem::Local(), f.startDir() / "quorix.ini");
    QCOMPARE(saved.ReadInteger("MainSet", "Left", 0), 120);
    // List holds the index of the selected tab, here 1.
    QCOMPARE(saved.ReadInteger("MainSet", "List", 0), 1);
    QCOMPARE(saved.ReadBool("LibSet", "Opened", true), false);
    QVERIFY(saved.ReadString("LastOpened", "File0").find("demo.qpr") != std::string::npos);
    {
        // No project named: the last one comes back from the work file.
        auto w = f.window();
        // With no name the last project comes back with the saved position, size and selected tab,
        // and the library window stays closed with its action unchecked.
        QVERIFY(w->StartUp(QString()));
        QCOMPARE(w->pos(), QPoint(120, 90));
        QCOMPARE(w->size(), QSize(640, 470));
        QCOMPARE(w->Tabs()->count(), 2);
        QCOMPARE(w->Tabs()->currentIndex(), 1);
        QVERIFY(w->Project().fileName.find("demo.qpr") != std::string::npos);
        QVERIFY(!w->LibraryWindow().isVisible());
        QVERIFY(!w->Action("NastrojeKnihovna")->isChecked());
        w->writeOnClose = false;
    }
}

// A library error is shown with its place, and nothing is opened or
// written: the work file of the last session stays.
void MainWindowTest::brokenLibraryEndsStartUp()
{
    UiFixture f;
    // A malformed Modules.def and a work file holding a project named Kept.
    f.writeFile("Modules.def", "group \"G\"\nmodule M {\n  nonsense here\n");
    f.writeFile("work.tqp", "file \"\"\nproject \"Kept\"{\n}\n");
    // answer true would accept any question, so an empty asked list proves none was put.
    f.answer = true;
    auto w = f.window();
    w->show();
    // StartUp returns false, hides the window shown before it, and tells one message naming
    // Modules.def.
    QVERIFY(!w->StartUp(QString()));
    QCOMPARE(f.told.size(), 1);
    QVERIFY2(f.told[0].contains("Modules.def"), qPrintable(f.told[0]));
    QVERIFY(f.asked.isEmpty());
    QVERIFY(w->Project().sheets.empty());
    QVERIFY(w->Project().fileName.empty());
    QVERIFY(!w->isVisible());
    // The first line is skipped; the second must still read project "Kept"{, so the work file was
    // not rewritten.
    std::ifstream work(f.startDir() / "work.tqp");
    std::string first;
    std::getline(work, first);
    std::string second;
    std::getline(work, second);
    QCOMPARE(QString::fromStdString(second), QString("project \"Kept\"{"));
}

void MainWindowTest::startUpOpensCommandLineProject()
{
    UiFixture f;
    f.copyWorkspace();
    auto w = f.window();
    w->writeOnClose = false;
    // StartUp returns true even though the named file does not exist in the workspace.
    QVERIFY(w->StartUp("demo-missing.qpr"));
    // The named file failed (its error shown); no work file: a new project.
    QCOMPARE(f.told.size(), 1);
    QCOMPARE(w->Project().sheets.size(), size_t(1));
    QVERIFY(w->Project().fileName.empty());
    // An unsaved project shows "<neuložen>" in the title, after the program's name.
    QVERIFY(w->windowTitle().contains("<neuložen>"));
    QVERIFY(w->windowTitle().startsWith("Quorix 3.0 for Dravik"));
    // A new project shows the library window, and its pages prove the library loaded.
    QVERIFY(w->LibraryWindow().isVisible());
    QVERIFY(w->LibraryWindow().PageCount() > 0);
}

// F9 on the demo with the built-in simulator: the worker compiles,
// downloads and monitors; values change on the sheet; Run with the caption
// "Wait" makes the controller wait; Editace ends monitoring.
void MainWindowTest::monitorDemoOnSimulator()
{
    UiFixture f;
    f.copyWorkspace();
    auto w = f.window();
    w->writeOnClose = false;
    QVERIFY(w->StartUp(QString::fromStdString((f.startDir() / "demo.qpr").string())));
    QVERIFY(w->Controller().Port().simulator());
    TProjekt& project = w->Project();
    w->Tabs()->setCurrentIndex(0);
    TSchema& sheet = *project.current;
    // Before monitoring, the link shows its name with one space on each side.
    const std::string names = shownLink(sheet, "hladina");
    QCOMPARE(names, std::string(" hladina "));

    // Run starts monitoring at once: the Projekt and Nástroje menus are hidden, Editace and Reset
    // shown, Run disabled, the names toggle reads Hodnoty, and download and each edit action are
    // disabled.
    w->Action("Run")->trigger();
    QVERIFY(w->Monitoring());
    QVERIFY(!w->Menu("Projekt")->menuAction()->isVisible());
    QVERIFY(!w->Menu(QStringLiteral("Nástroje"))->menuAction()->isVisible());
    QVERIFY(w->Action("Editace")->isVisible());
    QVERIFY(w->Action("Reset")->isVisible());
    QVERIFY(!w->Action("Run")->isEnabled());
    QCOMPARE(w->Action("NazvyHodnoty")->text(), QStringLiteral("Hodnoty"));
    QVERIFY(!w->Action("ProjektDownload")->isEnabled());
    for (const char* id : { "UpravyZpet", "UpravyZnovu", "UpravyKopirovat", "UpravyVlozit", "UpravySmazat" })
        QVERIFY2(!w->Action(id)->isEnabled(), id);

    // The status reads "Run  Perioda=" once the simulator runs; then the Run caption turns to Wait
    // and the action is enabled again.
    QTRY_VERIFY_WITH_TIMEOUT(w->StatusText().startsWith("Run  Perioda="), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(w->Action("Run")->text(), QStringLiteral("Wait"), 5000);
    QVERIFY(w->Action("Run")->isEnabled());
    // The link now shows a value instead of its name, and within 20 s a later poll changes it; the
    // view of the sheet has been painted.
    const std::string first = shownLink(sheet, "hladina");
    QVERIFY(first != names);
    QTRY_VERIFY_WITH_TIMEOUT(shownLink(sheet, "hladina") != first, 20000);
    QVERIFY(w->View(&sheet)->Paints() > 0);

    w->Action("Run")->trigger(); // the caption is "Wait"
    // Under "Wait" the status turns to "Wait  Perioda=" and the caption goes back to Run.
    QTRY_VERIFY_WITH_TIMEOUT(w->StatusText().startsWith("Wait  Perioda="), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w->Action("Run")->text(), QStringLiteral("Run"), 5000);

    // Editace ends monitoring: controller and timer stop, the menus return, the link shows its
    // name again, and Run and undo are enabled.
    w->Action("Editace")->trigger();
    QVERIFY(!w->Monitoring());
    QVERIFY(!w->Controller().Running());
    QVERIFY(!w->TimerActive());
    QVERIFY(w->Menu("Projekt")->menuAction()->isVisible());
    QVERIFY(!w->Action("Editace")->isVisible());
    QCOMPARE(w->Action("NazvyHodnoty")->text(), QStringLiteral("Názvy"));
    QCOMPARE(shownLink(sheet, "hladina"), names);
    QVERIFY(w->Action("Run")->isEnabled());
    QVERIFY(w->Action("UpravyZpet")->isEnabled());
}

void MainWindowTest::newProjectAndRenameQuestions()
{
    UiFixture f;
    auto w = f.window();
    w->ProjektNovy();
    QCOMPARE(w->Project().sheets.size(), size_t(1));
    QCOMPARE(w->Tabs()->count(), 1);
    // inputText answers "Linka" only for the rename title and prompt; any other question is
    // cancelled with nullopt.
    w->inputText = [](const QString& title, const QString& prompt, const QString&) -> std::optional<QString> {
        if (title == "Přejmenování projektu" && prompt == "Název:")
            return QStringLiteral("Linka");
        return std::nullopt;
    };
    w->ProjektPrejmenovat();
    // The new name goes into the project and into the window title.
    QCOMPARE(w->Project().name, std::string("Linka"));
    QVERIFY(w->windowTitle().contains("Linka"));
    // Closing an unsaved project asks; No closes without saving.
    f.answer = false;
    w->ProjektZavrit();
    // One question is put; No leaves no sheets and no tabs, and Run is disabled.
    QCOMPARE(f.asked, QStringList { "Uložit?" });
    QVERIFY(w->Project().sheets.empty());
    QCOMPARE(w->Tabs()->count(), 0);
    QVERIFY(!w->Action("Run")->isEnabled());
}

// Opening a path twice leaves one entry at the top of "Poslední projekty";
// Save as over an existing file asks first and No leaves the file alone.
void MainWindowTest::recentProjectsAndSaveAs()
{
    UiFixture f;
    f.copyWorkspace();
    auto w = f.window();
    w->writeOnClose = false;
    const QString demo = QString::fromStdString((f.startDir() / "demo.qpr").string());
    const QString other = QString::fromStdString((f.startDir() / "other.qpr").string());
    QVERIFY(w->StartUp(demo));
    QVERIFY2(f.told.isEmpty(), qPrintable(f.told.join('|')));
    // chooseFile answers other only for a save dialog and an empty string for an open dialog.
    w->chooseFile = [&](const QString&, const QString&, const QString&, bool save) { return save ? other : QString(); };
    w->ProjektUlozitJako();
    QVERIFY(QFile::exists(other));
    w->OpenProject(demo);
    auto* recent = w->Menu("Projekt")->findChild<QMenu*>("ProjektPosledni");
    QVERIFY(recent);
    // The recent list is read after emitting aboutToShow by hand, as the menu gets it before it
    // opens.
    emit recent->aboutToShow();
    QStringList entries;
    for (QAction* a : recent->actions())
        entries << a->text();
    // The demo, opened at start-up and again after the save as, appears once and above other.
    QCOMPARE(entries, (QStringList { demo, other }));

    QFile file(other);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file's bytes before the refused overwrite, compared after it.
    const QByteArray before = file.readAll();
    file.close();
    f.answer = false;
    w->Project().SetName("Jiny");
    w->ProjektUlozitJako();
    // Save as onto an existing file asks "Přepsat <path> ?"; with No the file's bytes stay and the
    // project stays bound to demo.qpr.
    QCOMPARE(f.asked.last(), QStringLiteral("Přepsat ") + other + QStringLiteral(" ?"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QVERIFY(w->Project().fileName.find("demo.qpr") != std::string::npos);
}

// PrintSet comes in with the window and goes out with the other settings;
// "Tisk" and "Vytiskni projekt" print a page per sheet (here into a PDF); a
// new page size gives views of the new size.
void MainWindowTest::printSetAndPrinting()
{
    UiFixture f;
    f.copyWorkspace();
    // PrintSet Page=1 and Left=12 are read when the window is built, before any project is opened.
    f.writeFile("quorix.ini", "[PrintSet]\r\nPage=1\r\nLeft=12\r\n");
    {
        auto w = f.window();
        QCOMPARE(w->Project().page.width, 756); // A4 portrait
        QCOMPARE(w->Project().page.left, 12);
        QVERIFY(w->StartUp(QString::fromStdString((f.startDir() / "demo.qpr").string())));
        // With a project open every printing action is enabled.
        for (const char* id : { "ListTisk", "ListRazitko", "TiskProjekt", "TiskRozlozeni", "TiskNastaveni" })
            QVERIFY2(w->Action(id)->isEnabled(), id);

        const QString pdf = f.dir.filePath("sheet.pdf");
        // The printer writes a PDF file, so each print is checked by the file's size.
        w->Printer().setOutputFormat(QPrinter::PdfFormat);
        w->Printer().setOutputFileName(pdf);
        w->ListTisk();
        QVERIFY2(f.told.isEmpty(), qPrintable(f.told.join('\n')));
        QVERIFY(QFileInfo(pdf).size() > 0);
        // The PDF is removed first, so its size after TiskProjekt proves the second print wrote
        // it.
        QFile::remove(pdf);
        w->TiskProjekt();
        QVERIFY(f.told.isEmpty());
        QVERIFY(QFileInfo(pdf).size() > 0);

        TSchema* sheet = w->Project().current;
        w->Project().page.SetSize(2); // A3 landscape, as "Rozložení" takes it
        // After the size change PageChanged(true) gives the current sheet a view at least 1512
        // wide; the two tabs stay.
        w->PageChanged(true);
        QCOMPARE(w->Tabs()->count(), 2);
        QVERIFY(w->View(sheet));
        QVERIFY(w->View(sheet)->width() >= 1512);
        // The left margin changed before close must be saved with the new page size: Page 2, Left
        // 7.
        w->Project().page.left = 7;
        QVERIFY(w->close());
    }
    TSettingsFile saved;
    saved.Load(TFileSystem::Local(), f.startDir() / "quorix.ini");
    QCOMPARE(saved.ReadInteger("PrintSet", "Page", -1), 2);
    QCOMPARE(saved.ReadInteger("PrintSet", "Left", -1), 7);
}

// "Vytvoř blok" on the demo's control sheet: the block is written under the
// start directory and its picture is in the library window at once; a second
// export of that name keeps the module read and says when it is read.
void MainWindowTest::createBlockJoinsLibraryWindow()
{
    UiFixture f;
    f.copyWorkspace();
    auto w = f.window();
    w->writeOnClose = false;
    QVERIFY(w->StartUp(QString::fromStdString((f.startDir() / "demo.qpr").string())));
    TProjekt& project = w->Project();
    w->Tabs()->setCurrentIndex(0);
    // The freshly opened demo is not modified.
    QVERIFY(!project.modified);
    w->ListZavrit(); // the tank model goes; the control sheet stays
    QCOMPARE(project.sheets.size(), size_t(1));
    QVERIFY(project.modified); // closing the project asks to save
    // The deletion is a step of the history.
    QVERIFY(w->Editor().Undo());
    QCOMPARE(project.sheets.size(), size_t(2));
    QVERIFY(w->Editor().Redo());
    QCOMPARE(project.sheets.size(), size_t(1));
    project.SetName("Rizeni");
    int inputs = 0;
    // Each source link named hladina gets a numbered alias, Hl1, Hl2 and so on.
    for (TOdkaz* link : project.links.sources)
        if (link->Name() == "hladina")
            link->SetAlias("Hl" + std::to_string(++inputs));
    project.links.FindDefinition("cerpadlo")->SetAlias("Pump");
    project.links.FindDefinition("starty")->SetAlias("Starts");

    // Counts the module pictures on every page of the library window; each found child adds one.
    auto pictures = [&] {
        int n = 0;
        for (int i = 0; i < w->LibraryWindow().PageCount(); ++i)
            for (TModulePicture* p : w->LibraryWindow().Pages()->widget(i)->findChildren<TModulePicture*>())
                n += p != nullptr;
        return n;
    };
    const int before = pictures();
    // No module named Rizeni exists before the export.
    QVERIFY(!f.library.find("Rizeni"));
    // The first export tells the saved message, writes Rizeni.def under library/users, adds a
    // module with three inputs and one more picture.
    w->NastrojeVytvorBlok();
    QCOMPARE(f.told, QStringList { QStringLiteral("Uživatelský blok Rizeni uložen.") });
    QVERIFY(std::filesystem::exists(f.startDir() / "library" / "users" / "Rizeni.def"));
    const TPrototyp* block = f.library.find("Rizeni");
    QVERIFY(block);
    QCOMPARE(block->inputs, 3);
    QCOMPARE(pictures(), before + 1);

    f.told.clear();
    // A second export of the same name tells the saved line followed by more text, keeps the same
    // prototype and adds no picture.
    w->NastrojeVytvorBlok();
    QCOMPARE(f.told.size(), 1);
    QVERIFY(f.told[0].startsWith(QStringLiteral("Uživatelský blok Rizeni uložen.\n")));
    QCOMPARE(f.library.find("Rizeni"), block);
    QCOMPARE(pictures(), before + 1);
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
