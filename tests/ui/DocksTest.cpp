// The window's safety nets and its docks: the recovery copy and the lock
// through the main window, "Křížové odkazy" on the demo, "Průběhy" of a
// monitored demo run on the built-in simulator.

#include "UiFixture.h"

#include "Cp1250.h"
#include "TController.h"
#include "TCrossRefDock.h"
#include "THlavni_formular.h"
#include "TOdkaz.h"
#include "TProjectGuard.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "TTrendDock.h"

#include <QAction>
#include <QChart>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

using namespace qx;
using qx::test::UiFixture;

namespace {

QString text(std::string_view cp1250) { return toUnicode(std::string(cp1250)); }

std::string readAll(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

} // namespace

class DocksTest : public QObject {
    Q_OBJECT

private slots:
    void recoveryCopyAndRestore();
    void unnamedProjectOfferedAtStart();
    void secondEditorReadOnly();
    void crossReferencesOfDemo();
    void trendOfMonitoredDemo();
};

// Unsaved work is copied when the interval has passed, saving removes the
// copy; a window that vanishes without closing (the killed program) leaves
// its copy, which the next opening offers back as a modified project bound
// to the file.
void DocksTest::recoveryCopyAndRestore()
{
    UiFixture f;
    f.copyWorkspace();
    const std::filesystem::path demo = f.startDir() / "demo.qpr";
    const std::filesystem::path copy = f.startDir() / "demo.qpr.autosave";
    const auto later = TRecovery::Clock::now() + std::chrono::hours(1);
    {
        auto w = f.window();
        w->writeOnClose = false;
        QVERIFY(w->StartUp(QString::fromStdString(demo.string())));
        QVERIFY(f.asked.isEmpty());
        w->Guard().Tick(later);
        QVERIFY(!std::filesystem::exists(copy)); // nothing unsaved
        w->Project().sheets[0]->AddComment(40, 40, "po havarii");
        QVERIFY(w->Project().Unsaved());
        w->Guard().Tick(TRecovery::Clock::now());
        w->Guard().Tick(later);
        QVERIFY(std::filesystem::exists(copy));
        w->ProjektUlozit();
        QVERIFY(f.told.isEmpty());
        QVERIFY(!std::filesystem::exists(copy));

        w->Project().sheets[0]->AddComment(40, 80, "neulozeno");
        w->Guard().Tick(TRecovery::Clock::now());
        w->Guard().Tick(later);
        QVERIFY(std::filesystem::exists(copy));
        // The program dies here: the window goes without closing.
    }
    QVERIFY(std::filesystem::exists(copy));
    f.answer = true;
    auto w = f.window();
    w->writeOnClose = false;
    QVERIFY(w->StartUp(QString::fromStdString(demo.string())));
    QCOMPARE(f.asked.size(), 1);
    QVERIFY(f.asked[0].startsWith(QStringLiteral("Byla nalezena automaticky uložená verze projektu")));
    QVERIFY(f.asked[0].endsWith(QStringLiteral(". Obnovit?")));
    QVERIFY(w->Project().Unsaved());
    QCOMPARE(textPath(w->Project().fileName), demo);
    QVERIFY(readAll(copy).find("neulozeno") != std::string::npos);

    // Closing without saving takes the copy along.
    f.answer = false;
    w->ProjektZavrit();
    QVERIFY(!std::filesystem::exists(copy));
}

// An unnamed project's copy lies in the start directory; the next start
// offers it back as a modified unnamed project.
void DocksTest::unnamedProjectOfferedAtStart()
{
    UiFixture f;
    f.copyWorkspace();
    const std::filesystem::path copy = f.startDir() / "unnamed.qpr.autosave";
    const auto later = TRecovery::Clock::now() + std::chrono::hours(1);
    {
        auto w = f.window();
        w->writeOnClose = false;
        QVERIFY(w->StartUp(QString()));
        QVERIFY(w->Project().fileName.empty());
        w->Project().sheets[0]->AddComment(40, 40, "bez jmena");
        w->Guard().Tick(TRecovery::Clock::now());
        w->Guard().Tick(later);
        QVERIFY(std::filesystem::exists(copy));
    }
    f.answer = true;
    auto w = f.window();
    w->writeOnClose = false;
    QVERIFY(w->StartUp(QString()));
    QCOMPARE(f.asked.size(), 1);
    QVERIFY(f.asked[0].contains(QStringLiteral("unnamed.qpr")));
    QVERIFY(w->Project().Unsaved());
    QVERIFY(w->Project().fileName.empty());
    QCOMPARE(w->Tabs()->count(), int(w->Project().sheets.size()));
    QVERIFY(!w->Project().sheets[0]->comments.empty());
}

// A second window on the same file finds the lock held by a live process:
// it asks (who holds it), No cancels and leaves its own project, Yes opens
// read-only: "Uložit" is refused, "Uložit jako" works and locks the new file.
// Closing releases the lock.
void DocksTest::secondEditorReadOnly()
{
    UiFixture f;
    f.copyWorkspace();
    const QString demo = QString::fromStdString((f.startDir() / "demo.qpr").string());
    const std::filesystem::path lock = f.startDir() / "demo.qpr.lock";
    auto first = f.window();
    first->writeOnClose = false;
    QVERIFY(first->StartUp(demo));
    QVERIFY(std::filesystem::exists(lock));

    auto second = f.window();
    second->writeOnClose = false;
    QVERIFY(second->StartUp(QString()));
    const std::string before = second->Project().name;
    f.answer = false;
    second->OpenProject(demo);
    QCOMPARE(f.asked.size(), 1);
    QVERIFY(f.asked[0].contains(QString::number(QCoreApplication::applicationPid())));
    QCOMPARE(second->Project().name, before);

    f.answer = true;
    second->OpenProject(demo);
    QCOMPARE(f.asked.size(), 2); // no recovery question for a read-only project
    QVERIFY(second->Project().readOnly);
    second->ProjektUlozit();
    QCOMPARE(f.told.size(), 1);
    QCOMPARE(f.told[0], text(TProjekt::kReadOnlyText));

    const QString other = QString::fromStdString((f.startDir() / "kopie.qpr").string());
    second->chooseFile = [&](const QString&, const QString&, const QString&, bool) { return other; };
    second->ProjektUlozitJako();
    QCOMPARE(f.told.size(), 1);
    QVERIFY(!second->Project().readOnly);
    QVERIFY(second->Guard().Lock() && second->Guard().Lock()->Held());
    QVERIFY(std::filesystem::exists(f.startDir() / "kopie.qpr.lock"));

    first->ProjektZavrit();
    QVERIFY(!std::filesystem::exists(lock));
}

// The demo's rows in the dock: the filter, a double click that shows the
// sheet and selects the link, a new link listed after the change, and
// "Sledovat průběh" handing the link to the trend dock.
void DocksTest::crossReferencesOfDemo()
{
    UiFixture f;
    f.copyWorkspace();
    auto w = f.window();
    w->writeOnClose = false;
    QVERIFY(w->StartUp(QString::fromStdString((f.startDir() / "demo.qpr").string())));
    TCrossRefDock& dock = w->CrossReferences();
    QVERIFY(!dock.isVisible());
    w->Action("NastrojeKrizoveOdkazy")->trigger();
    QVERIFY(dock.isVisible());
    QCOMPARE(dock.windowTitle(), QStringLiteral("Křížové odkazy"));
    QVERIFY(dock.Table()->rowCount() > 5);
    QCOMPARE(dock.Table()->rowCount(), int(dock.Shown().size()));

    dock.FilterBox()->setText(QStringLiteral("HLADINA"));
    QVERIFY(!dock.Shown().empty());
    int source = -1;
    for (size_t i = 0; i < dock.Shown().size(); ++i) {
        QVERIFY(dock.Table()->item(int(i), 0)->text() == QStringLiteral("hladina")
                || dock.Table()->item(int(i), 4)->text().contains(QStringLiteral("hladina"), Qt::CaseInsensitive)
                || dock.Table()->item(int(i), 2)->text().contains(QStringLiteral("hladina"), Qt::CaseInsensitive));
        if (dock.Shown()[i]->link && source < 0)
            source = int(i);
    }
    QVERIFY(source >= 0);
    TOdkaz* link = dock.Shown()[size_t(source)]->link;
    w->Project().ShowSheet(w->Project().sheets.back().get());
    dock.Activate(source);
    QCOMPARE(w->Project().current, dock.Shown()[size_t(source)]->sheet);
    QVERIFY(link->selected);

    dock.Watch(source);
    QVERIFY(w->Trends().isVisible());
    QCOMPARE(w->Trends().Recorder().Signals().size(), size_t(1));
    QCOMPARE(w->Trends().Recorder().Signals()[0].link, link);

    // A new link: the rows follow once the event loop has run; until then
    // no row leads anywhere.
    w->Project().sheets[0]->AddLink(400, 400, "hladina_nova", true);
    QVERIFY(dock.Shown().empty());
    QTRY_VERIFY(!dock.Shown().empty());
    bool listed = false;
    for (const TCrossRow* row : dock.Shown())
        listed = listed || row->name == "hladina_nova";
    QVERIFY(listed);

    // The watched link going takes its trend column along.
    w->Project().DeleteSheet(link->sheet);
    QVERIFY(w->Trends().Recorder().Signals().empty());
}

// Monitoring the demo on the simulator with the tank level watched: samples
// arrive at every poll, the level changes, the plot has its points, pause
// stops the recording, the CSV has the time and the level's column.
void DocksTest::trendOfMonitoredDemo()
{
    UiFixture f;
    f.copyWorkspace();
    auto w = f.window();
    w->writeOnClose = false;
    QVERIFY(w->StartUp(QString::fromStdString((f.startDir() / "demo.qpr").string())));
    TTrendDock& trends = w->Trends();
    QVERIFY(trends.Recorder().Add(w->Project(), "hladina"));
    w->Tabs()->setCurrentIndex(0);
    w->Action("Run")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(trends.Recorder().Samples().size() > 20, 60000);
    auto changed = [&] {
        const auto samples = trends.Recorder().Samples();
        return samples.front().values[0] != samples.back().values[0];
    };
    QTRY_VERIFY_WITH_TIMEOUT(changed(), 20000);
    trends.Redraw();
    QCOMPARE(trends.Chart()->series().size(), 1);
    QVERIFY(static_cast<QLineSeries*>(trends.Chart()->series()[0])->count() > 20);

    trends.PauseBox()->setChecked(true);
    const size_t paused = trends.Recorder().Samples().size();
    const double last = trends.Recorder().Last()->time;
    trends.Polled(); // a poll while paused
    QCOMPARE(trends.Recorder().Last()->time, last);
    QCOMPARE(trends.Recorder().Samples().size(), paused);
    trends.PauseBox()->setChecked(false);

    w->Action("Editace")->trigger();
    const std::filesystem::path csv = f.startDir() / "hladina.csv";
    QCOMPARE(trends.Export(QString::fromStdString(csv.string())), std::string());
    const std::string written = readAll(csv);
    QVERIFY(written.rfind(std::string(TTrendRecorder::kTimeHeader) + ";hladina\r\n", 0) == 0);
    QVERIFY(std::count(written.begin(), written.end(), '\n') > 20);
}

QTEST_MAIN(DocksTest)
#include "DocksTest.moc"
