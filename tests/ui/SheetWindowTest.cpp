// The sheet view inside the main window: the dialogs opened over the
// objects of a sheet (the breakpoint dialog on the built-in simulator, the
// find-link dialog, the alias list) and where the focus goes.

#include "UiFixture.h"

#include "Cp1250.h"
#include "TBreakpoint.h"
#include "TBreakpointDialog.h"
#include "TController.h"
#include "TControlSlot.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TPin.h"
#include "TPrototyp.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "TEditHistory.h"
#include "TFormSeznamPrezdivek.h"
#include "TFormVyhledaniOdkazu.h"
#include "TOdkaz.h"
#include "TSheetView.h"
#include "TModulePicture.h"
#include "TTrendDock.h"
#include "TextFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMimeData>
#include <QTabBar>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace qx;
using qx::test::UiFixture;

namespace {

QString demoFile(const UiFixture& f) { return QString::fromStdString((f.startDir() / "demo.qpr").string()); }

// The pin of the element's item on the sheet (the element by module type).
TPin* pinOf(TSchema& sheet, const std::string& type, const std::string& item)
{
    for (const auto& element : sheet.elements)
        if (element->prototype->name == type)
            for (const auto& pin : element->pins)
                if (pin->item->Name() == item)
                    return pin.get();
    return nullptr;
}

// The modal dialog of that type, once it is up.
template <class Dialog> Dialog* modal()
{
    Dialog* dialog = nullptr;
    (void)QTest::qWaitFor([&] { return (dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) != nullptr; }, 10000);
    return dialog;
}

// Two sheets: on "A" a timer whose PT has the alias "cas" (ET "uplynulo"),
// the definition
// "run" (alias "beh") read by a source link (alias "sr"), and a source link
// "volny" of no definition (alias "vo"); on "B" the definition "hledany".
const char* const kAliasProject = R"(project "Aliasy"{
 loop=5;
 pbadr=1;
 scheme "A"{
  module[0]=TON(80,40){
   item IN=0
   item PT:cas=500
   item Q=0
   item ET:uplynulo=0
   item S=0
   item M=0
  }
  point[0]="run":4=beh(40,200)
  point[1]="run":3=sr(200,200)
  point[2]="volny":3=vo(200,280)
  title A
  author 
  docnum 
  revision 
 }
 scheme "B"{
  point[0]="hledany":4(600,500)
  title B
  author 
  docnum 
  revision 
 }
}
)";

// The main window on the workspace with kAliasProject opened; none when
// it does not start.
std::unique_ptr<THlavni_formular> aliasWindow(UiFixture& f)
{
    f.copyWorkspace();
    f.writeFile("aliasy.qpr", kAliasProject);
    auto w = f.window();
    w->writeOnClose = false;
    if (!w->StartUp(QString::fromStdString((f.startDir() / "aliasy.qpr").string())))
        return nullptr;
    return w;
}

std::string projectText(TProjekt& project)
{
    std::vector<std::string> lines;
    project.Write(lines);
    return joinLines(lines);
}

// Chooses the entry of that caption in the pop-up menu that comes up next
// (in a submenu when `sub` is given), noting the captions of the menu.
void choose(QObject* context, const QString& caption, QStringList& seen, const QString& sub = QString())
{
    QTimer::singleShot(0, context, [=, &seen] {
        QMenu* menu = nullptr;
        (void)QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; },
                              10000);
        if (!menu)
            return;
        for (QAction* a : menu->actions())
            seen << a->text();
        QMenu* target = menu;
        if (!sub.isEmpty())
            for (QAction* a : menu->actions())
                if (a->text() == sub && a->menu()) {
                    menu->setActiveAction(a);
                    target = a->menu();
                    target->popup(menu->mapToGlobal(menu->actionGeometry(a).topRight()));
                    (void)QTest::qWaitFor([&] { return QApplication::activePopupWidget() == target; }, 10000);
                }
        for (QAction* a : target->actions())
            if (a->text() == caption)
                target->setActiveAction(a);
        QTest::keyClick(target, Qt::Key_Return);
        // A disabled entry closes nothing.
        if (target->isVisible())
            target->close();
        if (menu->isVisible())
            menu->close();
    });
}

QStringList labels(QWidget* w)
{
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>())
        texts << l->text();
    return texts;
}

} // namespace

class SheetWindowTest : public QObject {
    Q_OBJECT

private slots:
    void breakpointArmedAndRemovedOnSimulator();
    void findLinkGoesToItsSheet();
    void aliasListStoresItemAndLinkRows();
    void focusGoesToTheSheetTabs();
    void watchFromThePopUpMenus();
};

// Monitoring the demo on the simulator: a right click on a pin opens
// "Breakpoint"; Potvrdit arms the slot through the request queue and the
// dialog closes once the controller took it; the next click shows the slot
// armed, Odstranit disarms and removes it. A ninth breakpoint is refused.
// Monitoring ending closes an open dialog.
void SheetWindowTest::breakpointArmedAndRemovedOnSimulator()
{
    UiFixture f;
    f.copyWorkspace();
    auto w = f.window();
    w->writeOnClose = false;
    QVERIFY(w->StartUp(demoFile(f)));
    TProjekt& project = w->Project();
    w->Tabs()->setCurrentIndex(0);
    TSchema& sheet = *project.current;
    TPin* level = pinOf(sheet, "LIMIT16", "Q"); // 0 .. 1000, never 2000
    QVERIFY(level);
    TSheetView* view = w->View(&sheet);
    QVERIFY(view);
    const QPoint onPin = view->FromSheet(QPoint(level->x + level->width / 2, level->y + level->height / 2));

    w->Action("Run")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(w->StatusText().startsWith("Run  Perioda="), 60000);

    QStringList shown;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = modal<TBreakpointDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Breakpoint"));
        shown = labels(dialog);
        dialog->ValueEdit()->setText(QStringLiteral("2000"));
        dialog->PassesEdit()->setText(QStringLiteral("1+2"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Potvrdit")), Qt::LeftButton);
        QVERIFY(dialog->Pending()); // closes when the controller has answered
    });
    QTest::mouseClick(view, Qt::RightButton, {}, onPin);
    QVERIFY2(shown.contains(QStringLiteral("Hodnota :")), qPrintable(shown.join('|')));
    QVERIFY(shown.contains(QStringLiteral("Průchodů :")));
    QCOMPARE(project.breakpoints.size(), std::size_t(1));
    TBreakpoint* breakpoint = level->breakpoint;
    QVERIFY(breakpoint);
    const int slot = breakpoint->slot;
    QCOMPARE(slot, 0);
    QVERIFY(breakpoint->SlotFlag());
    QVERIFY(breakpoint->message.empty());
    QCOMPARE(level->BreakpointBitmap(), std::string("PINBRKA"));
    // What the controller holds, read back by the polls.
    TControlSlot held = TControlSlot::in(w->Controller().ControlBlock(), 0);
    QCOMPARE(held.passes, 3u);
    QCOMPARE(held.value, 2000u);
    QCOMPARE(held.mask, uint16_t(0xFFFF));
    QCOMPARE(w->Controller().BreakpointValue(*breakpoint), 2000);

    QString state;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = modal<TBreakpointDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->ValueEdit()->text(), QStringLiteral("2000"));
        QCOMPARE(dialog->PassesEdit()->text(), QStringLiteral("3"));
        state = dialog->StateLabel()->text();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Odstranit")), Qt::LeftButton);
    });
    QTest::mouseClick(view, Qt::RightButton, {}, onPin);
    QVERIFY2(state.endsWith(QStringLiteral("3")), qPrintable(state));
    QVERIFY(project.breakpoints.empty());
    QVERIFY(!level->breakpoint);
    QTRY_COMPARE_WITH_TIMEOUT(TControlSlot::in(w->Controller().ControlBlock(), 0).passes, 0u, 10000);

    // Eight taken: the ninth pin is refused with the message.
    std::vector<TPin*> pins;
    for (const auto& element : sheet.elements)
        for (const auto& pin : element->pins)
            if (pin.get() != level)
                pins.push_back(pin.get());
    QVERIFY(pins.size() >= 8);
    for (int i = 0; i < 8; ++i)
        QVERIFY(project.AddBreakpoint(*pins[std::size_t(i)]));
    QTest::mouseClick(view, Qt::RightButton, {}, onPin);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(f.told.value(0), QStringLiteral("Breakpointy vyčerpány."));
    QVERIFY(!level->breakpoint);

    // Monitoring ended while a breakpoint's dialog is up: the breakpoints
    // are gone and the dialog closes by itself.
    TPin& armedPin = *pins[0];
    bool closedByItself = false;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = modal<TBreakpointDialog>();
        QVERIFY(dialog);
        w->Action("Editace")->trigger();
        closedByItself = QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000);
        if (!closedByItself)
            dialog->reject();
    });
    QTest::mouseClick(view, Qt::RightButton, {},
                      view->FromSheet(QPoint(armedPin.x + armedPin.width / 2, armedPin.y + armedPin.height / 2)));
    QVERIFY(closedByItself);
    QVERIFY(!w->Monitoring());
    QVERIFY(project.breakpoints.empty());
    QVERIFY(!armedPin.breakpoint);
}

// "Najdi odkaz" offers the names sorted with an empty text; a name on the
// other sheet selects its link there and shows that sheet's tab; an unknown
// name says "Nenalezen!".
void SheetWindowTest::findLinkGoesToItsSheet()
{
    UiFixture f;
    auto w = aliasWindow(f);
    QVERIFY(w);
    TProjekt& project = w->Project();
    w->Tabs()->setCurrentIndex(0);
    QCOMPARE(project.current, project.sheets[0].get());

    QStringList offered;
    QString initial = QStringLiteral("?");
    QTimer::singleShot(0, this, [&] {
        auto* dialog = modal<TFormVyhledaniOdkazu>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Vyhledání odkazu"));
        QVERIFY(labels(dialog).contains(QStringLiteral("Název:")));
        QComboBox* box = dialog->Box();
        QCOMPARE(box->maxVisibleItems(), 30);
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        initial = box->currentText();
        QTest::keyClicks(box->lineEdit(), "hledany");
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
    });
    w->Action("NastrojeNajdiOdkaz")->trigger();
    QCOMPARE(offered, QStringList({ "hledany", "run", "volny" }));
    QCOMPARE(initial, QString());
    TSchema* b = project.sheets[1].get();
    QCOMPARE(project.current, b);
    QCOMPARE(w->Tabs()->currentIndex(), 1);
    QCOMPARE(b->selection.size(), std::size_t(1));
    QCOMPARE(static_cast<TOdkaz*>(b->selection.front())->label, std::string("hledany"));
    QVERIFY(f.told.isEmpty());

    QTimer::singleShot(0, this, [&] {
        auto* dialog = modal<TFormVyhledaniOdkazu>();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->Box()->lineEdit(), "nikde");
        QTest::keyClick(dialog->Box()->lineEdit(), Qt::Key_Return);
    });
    w->Action("NastrojeNajdiOdkaz")->trigger();
    QCOMPARE(f.told, QStringList({ "Nenalezen!" }));
    QCOMPARE(project.current, b);
}

// "Aliasy": rows sorted by alias with their labels, silver for objects
// without wires, the source link bound to its definition read-only. An
// item's value and the definition's label edited: Potvrdit stores both as
// one step, written in the project text; a bad value is reported and the
// list stays open.
void SheetWindowTest::aliasListStoresItemAndLinkRows()
{
    UiFixture f;
    auto w = aliasWindow(f);
    QVERIFY(w);
    TProjekt& project = w->Project();
    const std::string before = projectText(project);
    QVERIFY2(before.find("item PT:cas=500") != std::string::npos, before.c_str());

    QStringList captions, texts;
    QList<bool> readOnly, silver;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = modal<TFormSeznamPrezdivek>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Aliasy"));
        const QColor white = dialog->palette().color(QPalette::Base);
        for (int r = 0; r < dialog->Rows(); ++r) {
            captions << dialog->Label(r)->text();
            texts << dialog->Edit(r)->text();
            readOnly << dialog->Edit(r)->isReadOnly();
            silver << (dialog->Edit(r)->palette().color(QPalette::Base) != white);
        }
        // A bad value first: reported, nothing closes.
        dialog->Edit(1)->setText(QStringLiteral("1+"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Potvrdit")), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        dialog->Edit(0)->setText(QStringLiteral("start"));
        dialog->Edit(1)->setText(QStringLiteral("700"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Potvrdit")), Qt::LeftButton);
    });
    w->Action("NastrojeAliasy")->trigger();
    QCOMPARE(captions, QStringList({ "beh :", "cas :", "sr :", "uplynulo :", "vo :" }));
    QCOMPARE(texts, QStringList({ "run", "500", "run", "0", "volny" }));
    QCOMPARE(readOnly, QList<bool>({ false, false, true, false, false }));
    QCOMPARE(silver, QList<bool>({ false, true, false, true, true }));
    QCOMPARE(f.told.size(), 1);
    QVERIFY2(f.told[0].startsWith(QStringLiteral("cas: Chybná hodnota(")), qPrintable(f.told[0]));
    QVERIFY(f.told[0].endsWith(QStringLiteral("):1+")));

    const std::string after = projectText(project);
    QVERIFY2(after.find("item PT:cas=700") != std::string::npos, after.c_str());
    QVERIFY2(after.find("\"start\":4=beh") != std::string::npos, after.c_str());
    QVERIFY2(after.find("\"run\":3=sr") != std::string::npos, after.c_str());
    QVERIFY(project.Unsaved());
    QVERIFY(w->windowTitle().endsWith(QStringLiteral(" *")));
    // Both rows are one step; the refused try made none.
    QVERIFY(w->History().Undo());
    QCOMPARE(projectText(project), before);
    QVERIFY(!w->History().CanUndo());
}

// A plain click on empty space, a drop and the end of the link editor leave
// the focus with the sheet tabs; the band begun by that click still
// selects; a click on an element focuses the view; Esc and Ctrl+0 reach the
// view from the tabs.
void SheetWindowTest::focusGoesToTheSheetTabs()
{
    UiFixture f;
    auto w = aliasWindow(f);
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->Tabs()->setCurrentIndex(0);
    TProjekt& project = w->Project();
    TSchema& sheet = *project.current;
    TSheetView* view = w->View(&sheet);
    QTabBar* tabs = w->Tabs()->tabBar();
    auto at = [view](int x, int y) { return view->FromSheet(QPoint(x, y)); };

    QTest::mouseClick(view, Qt::LeftButton, {}, at(600, 400));
    QCOMPARE(QApplication::focusWidget(), tabs);

    // A band from empty space around the timer.
    QTest::mousePress(view, Qt::LeftButton, {}, at(60, 20));
    QCOMPARE(QApplication::focusWidget(), tabs);
    QMouseEvent move(QEvent::MouseMove, at(300, 150), view->mapToGlobal(at(300, 150)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(300, 150));
    QCOMPARE(sheet.selection.size(), std::size_t(1));

    QTest::mouseClick(view, Qt::LeftButton, {}, at(100, 60)); // on the timer
    QCOMPARE(QApplication::focusWidget(), view);

    // A new link's editor: the focus in it, then with the tabs.
    QTest::mouseClick(view, Qt::RightButton, Qt::ControlModifier, at(400, 400));
    auto* combo = qobject_cast<QComboBox*>(view->InPlaceEditor());
    QVERIFY(combo);
    QCOMPARE(QApplication::focusWidget(), combo);
    QTest::keyClicks(combo->lineEdit(), "novy");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QVERIFY(!view->InPlaceEditor());
    QCOMPARE(QApplication::focusWidget(), tabs);

    // Drawing goes on from the new link; Esc from the tabs ends it.
    QVERIFY(sheet.wiring);
    QTest::keyClick(tabs, Qt::Key_Escape);
    QVERIFY(!sheet.wiring);

    // A drop from the library window.
    view->setFocus();
    QMimeData data;
    data.setData(TModulePicture::kMimeType, QByteArray("TON"));
    QDragEnterEvent enter(at(600, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
    static_cast<QObject*>(view)->event(&enter);
    QDropEvent dropped(QPointF(at(600, 200)), Qt::CopyAction, &data, Qt::LeftButton, {});
    static_cast<QObject*>(view)->event(&dropped);
    QVERIFY(dropped.isAccepted());
    QCOMPARE(sheet.elements.size(), std::size_t(2));
    QCOMPARE(QApplication::focusWidget(), tabs);

    view->SetZoom(2.0);
    QTest::keyClick(tabs, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(view->Zoom(), 1.0);
}

// "Sledovat průběh" in the link's pop-up menu and in the pop-up of Shift +
// right click on a pin (its item) and on an element (one of its items):
// each object lands in the trend dock's list; a plain right click on the
// pin still disconnects it.
void SheetWindowTest::watchFromThePopUpMenus()
{
    UiFixture f;
    auto w = aliasWindow(f);
    QVERIFY(w);
    w->Tabs()->setCurrentIndex(0);
    TSchema& sheet = *w->Project().current;
    TSheetView* view = w->View(&sheet);
    QListWidget* watched = w->Trends().SignalList();
    QCOMPARE(watched->count(), 0);
    const QString watch = QStringLiteral("Sledovat průběh");
    auto centre = [view](const TPrvek& o) { return view->FromSheet(QPoint(o.x + o.width / 2, o.y + o.height / 2)); };

    TOdkaz* run = nullptr;
    for (TBod* wire : sheet.wires)
        if (TOdkaz* link = wire->AsLink(); link && !link->source && link->label == "run")
            run = link;
    QVERIFY(run);
    QStringList seen;
    choose(this, watch, seen);
    QTest::mouseClick(view, Qt::RightButton, {}, centre(*run));
    QVERIFY2(seen.contains(watch), qPrintable(seen.join('|')));
    QCOMPARE(watched->count(), 1);
    QVERIFY(w->Trends().isVisible());

    // The trends name items by alias: IN has none and is not offered.
    TPin* in = pinOf(sheet, "TON", "IN");
    TPin* pt = pinOf(sheet, "TON", "PT");
    QVERIFY(in && pt);
    seen.clear();
    choose(this, watch, seen);
    QTest::mouseClick(view, Qt::RightButton, Qt::ShiftModifier, centre(*in));
    QCOMPARE(seen, QStringList({ watch + QStringLiteral(" (bez aliasu)") }));
    QCOMPARE(watched->count(), 1);
    seen.clear();
    choose(this, watch, seen);
    QTest::mouseClick(view, Qt::RightButton, Qt::ShiftModifier, centre(*pt));
    QCOMPARE(seen, QStringList({ watch }));
    QCOMPARE(watched->count(), 2);
    QVERIFY2(watched->item(1)->text().contains(QStringLiteral("cas")), qPrintable(watched->item(1)->text()));

    TGrafPrvek& timer = *sheet.elements.front();
    seen.clear();
    choose(this, QStringLiteral("uplynulo (ET)"), seen, watch);
    QTest::mouseClick(view, Qt::RightButton, Qt::ShiftModifier, view->FromSheet(QPoint(timer.x + timer.width / 2, timer.y + 4)));
    QCOMPARE(seen, QStringList({ watch }));
    QCOMPARE(watched->count(), 3);
    QVERIFY2(watched->item(2)->text().contains(QStringLiteral("uplynulo")), qPrintable(watched->item(2)->text()));

    // A plain right click on a pin still goes to the pin: no menu, no watch.
    QTest::mouseClick(view, Qt::RightButton, {}, centre(*pt));
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(watched->count(), 3);
}

QTEST_MAIN(SheetWindowTest)
#include "SheetWindowTest.moc"
