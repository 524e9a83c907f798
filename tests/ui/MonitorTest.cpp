// The main window monitoring: the poll plan follows the shown sheet, the
// visible part of it and the trend dock's watch list; a dead line keeps
// monitoring with its values stale and the status saying so, until replies
// return.

#include "UiFixture.h"

#include "BenchProject.h"

#include "Cp1250.h"
#include "SimProcess.h"
#include "TController.h"
#include "TGrafPrvek.h"
#include "THlavni_formular.h"
#include "TItem.h"
#include "TLinkState.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "TSheetView.h"
#include "TTrendDock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <csignal>

using namespace qx;
using qx::test::SimProcess;
using qx::test::UiFixture;

namespace {

// The plan the worker would take now.
TPollPlan currentPlan(TLinkState& state)
{
    uint64_t generation = 0;
    TPollPlan plan;
    state.TakePollPlan(generation, plan);
    return plan;
}

// A range of the plan whose bytes the other plan's reads do not touch.
TRamRange onlyIn(const TPollPlan& plan, const TPollPlan& other, int32_t limit)
{
    const std::vector<TRamRange> reads = other.Reads(TLineCost {}, limit);
    for (const TRamRange& r : plan.Ranges()) {
        const bool read = std::any_of(reads.begin(), reads.end(), [&](const TRamRange& x) {
            return r.offset < x.end() && x.offset < r.end();
        });
        if (!read)
            return r;
    }
    return {};
}

TOdkaz* linkOn(TSchema& sheet, const std::string& label)
{
    for (TBod* wire : sheet.wires)
        if (auto* link = wire->AsLink(); link && link->Name() == label)
            return link;
    return nullptr;
}

} // namespace

class MonitorTest : public QObject {
    Q_OBJECT

private slots:
    void planFollowsSheetScrollAndWatchList();
    void deadLineKeepsMonitoring();
};

// On the built-in simulator, sheets of the benchmark project: each sheet's
// plan (the part its view shows) is what the worker reads, its values fresh
// and another sheet's stale; zooming and scrolling change it; watched
// signals are read whatever the sheet.
void MonitorTest::planFollowsSheetScrollAndWatchList()
{
    UiFixture f;
    f.copyWorkspace();
    auto w = f.window();
    w->writeOnClose = false;
    QVERIFY(w->StartUp(QString()));
    TProjekt& project = w->Project();
    for (int i = 0; i < 6; ++i)
        buildSheet(project, i, 6);
    w->RebuildTabs();
    TLinkState& state = w->Controller().State();
    TSchema& first = *project.sheets[1];
    TSchema& fourth = *project.sheets[4];
    // The part of the sheet its view shows (the window is shown).
    auto shownPlan = [&](TSchema& sheet, const std::vector<TTrendRecorder::Signal>& watched = {}) {
        return TController::PollPlan(&sheet, w->View(&sheet)->VisibleArea(), watched);
    };
    w->Tabs()->setCurrentIndex(1);
    w->Action("Run")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(w->StatusText().startsWith("Run  Perioda="), 60000);
    const TPollPlan firstPlan = currentPlan(state);
    QVERIFY(!firstPlan.Empty());
    QCOMPARE(firstPlan.Ranges(), shownPlan(first).Ranges());

    w->Tabs()->setCurrentIndex(4);
    QCOMPARE(project.current, &fourth);
    const TPollPlan fourthPlan = currentPlan(state);
    QCOMPARE(fourthPlan.Ranges(), shownPlan(fourth).Ranges());
    const int32_t limit = w->Controller().Images().data().length;
    const TRamRange firstOnly = onlyIn(firstPlan, fourthPlan, limit);
    const TRamRange fourthOnly = onlyIn(fourthPlan, firstPlan, limit);
    QVERIFY(firstOnly.count > 0 && fourthOnly.count > 0);
    QTRY_VERIFY_WITH_TIMEOUT(state.IsFresh(fourthOnly) && !state.IsFresh(firstOnly), 10000);
    w->Tabs()->setCurrentIndex(1);
    QCOMPARE(currentPlan(state).Ranges(), firstPlan.Ranges());
    QTRY_VERIFY_WITH_TIMEOUT(state.IsFresh(firstOnly) && !state.IsFresh(fourthOnly), 10000);

    // A watched link of another sheet joins the plan.
    TOdkaz* watched = linkOn(fourth, "sum3");
    QVERIFY(watched);
    w->Trends().Watch(*watched);
    QTRY_COMPARE(currentPlan(state).Ranges(), shownPlan(first, w->Trends().Recorder().Signals()).Ranges());
    const TRamRange watchedRange = TPollPlan::SignalRange(watched->SignalAddress(), watched->SignalSize());
    QTRY_VERIFY_WITH_TIMEOUT(state.IsFresh(watchedRange), 10000);
    w->Trends().Clear();
    QTRY_COMPARE(currentPlan(state).Ranges(), shownPlan(first).Ranges());

    // On screen, zoomed in: what the view shows, again after scrolling.
    w->resize(500, 400);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const TPollPlan wholeSheet = TController::PollPlan(&first, QRect(), {});
    TSheetView* view = w->View(&first);
    view->SetZoom(TSheetView::kMaxZoom);
    QTRY_VERIFY(!view->VisibleArea().isEmpty());
    const QRect topLeft = view->VisibleArea();
    QCOMPARE(currentPlan(state).Ranges(), TController::PollPlan(&first, topLeft, {}).Ranges());
    QVERIFY(currentPlan(state).Ranges().size() < wholeSheet.Ranges().size());
    auto* scroll = qobject_cast<QScrollArea*>(w->Tabs()->currentWidget());
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum() / 4);
    QTRY_VERIFY(view->VisibleArea() != topLeft);
    QCOMPARE(currentPlan(state).Ranges(), TController::PollPlan(&first, view->VisibleArea(), {}).Ranges());
    QVERIFY(currentPlan(state).Ranges() != TController::PollPlan(&first, topLeft, {}).Ranges());

    w->Action("Editace")->trigger();
    QVERIFY(!w->Monitoring());
}

// quorix-sim on a pseudo-terminal, chosen in COMSet with a short reply
// time-out, paused (SIGSTOP) while the window monitors: the status says
// "Spojení přerušeno" with the seconds since the last good poll and the
// values are stale (a pin's hint grey), monitoring goes on; resumed
// (SIGCONT), live values and the controller's status come back by themselves.
void MonitorTest::deadLineKeepsMonitoring()
{
    SimProcess sim({});
    QVERIFY(!sim.path().empty());
    UiFixture f;
    f.copyWorkspace();
    f.writeFile("quorix.ini", "[COMSet]\r\nDevice=" + sim.path() + "\r\nSpeed=4\r\nTimeout=100\r\n");
    auto w = f.window();
    w->writeOnClose = false;
    QVERIFY(w->StartUp(QString::fromStdString((f.startDir() / "demo.qpr").string())));
    QCOMPARE(w->Controller().Port().device, sim.path());
    QVERIFY(f.told.isEmpty());
    TLinkState& state = w->Controller().State();
    TSchema& tank = *w->Project().sheets[0];
    w->Tabs()->setCurrentIndex(0);
    const TOdkaz* level = linkOn(tank, "hladina");
    w->Action("Run")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(w->StatusText().startsWith("Run  Perioda="), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(w->Controller().ValueFresh(level->SignalAddress(), level->SignalSize()), 10000);

    // A pin's hint shows its value; grey while it is stale.
    TSheetView* view = w->View(&tank);
    const TPin* pin = nullptr;
    for (const TBod* wire : tank.wires)
        if (const TPin* p = wire->AsPin(); p && !pin && p->shown && !p->HiddenOnline()
            && TPollPlan::SignalRange(p->SignalAddress(), p->SignalSize()).count > 0)
            pin = p;
    QVERIFY(pin);
    auto hover = [&](QPoint sheetPoint) {
        const QPoint at = view->FromSheet(sheetPoint);
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    };
    const QPoint onPin(pin->x + 4, pin->y + 4);
    const QString grey = QStringLiteral("color:#a0a0a0");
    hover(onPin);
    QVERIFY(!view->toolTip().isEmpty());
    QVERIFY2(!view->toolTip().contains(grey), qPrintable(view->toolTip()));
    hover(QPoint(2, 2));

    const QString lost = toUnicode(std::string(linkText::kLinkLost));
    ::kill(sim.pid(), SIGSTOP);
    QTRY_VERIFY_WITH_TIMEOUT(w->StatusText().startsWith(lost), 20000);
    QVERIFY2(w->StatusText().contains(QRegularExpression(QStringLiteral("\\(\\d+ s\\)$"))), qPrintable(w->StatusText()));
    QVERIFY(w->Monitoring());
    QVERIFY(w->Controller().Running());
    QVERIFY(!w->Controller().ValueFresh(level->SignalAddress(), level->SignalSize()));
    const uint64_t failed = state.failedAttempts;
    QTRY_VERIFY_WITH_TIMEOUT(state.failedAttempts > failed + 3, 20000); // still trying
    QVERIFY(w->Monitoring());
    QVERIFY(w->StatusText().startsWith(lost));
    hover(onPin);
    QVERIFY2(view->toolTip().contains(grey), qPrintable(view->toolTip()));
    hover(QPoint(2, 2));

    const uint64_t polls = state.polls;
    ::kill(sim.pid(), SIGCONT);
    QTRY_VERIFY_WITH_TIMEOUT(state.polls > polls + 2 && w->StatusText().startsWith("Run  Perioda="), 20000);
    QVERIFY(w->Monitoring());
    QTRY_VERIFY_WITH_TIMEOUT(w->Controller().ValueFresh(level->SignalAddress(), level->SignalSize()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(w->Controller().ValueFresh(pin->SignalAddress(), pin->SignalSize()), 10000);
    hover(onPin);
    QVERIFY(!view->toolTip().isEmpty());
    QVERIFY(!view->toolTip().contains(grey));
    QVERIFY(f.told.isEmpty());

    w->Action("Editace")->trigger();
    QVERIFY(!w->Monitoring());
    QVERIFY(!w->Controller().Running());
}

QTEST_MAIN(MonitorTest)
#include "MonitorTest.moc"
