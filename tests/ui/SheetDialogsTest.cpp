// The dialogs the sheet view and the main window open over the objects of a
// sheet, on the demo project: the breakpoint dialog on the built-in
// simulator, the find-link dialog and the alias list.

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
#include "TSheetView.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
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

QStringList labels(QWidget* w)
{
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>())
        texts << l->text();
    return texts;
}

} // namespace

class SheetDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void breakpointArmedAndRemovedOnSimulator();
};

// Monitoring the demo on the simulator: a right click on a pin opens
// "Breakpoint"; Potvrdit arms the slot through the request queue and the
// dialog closes once the controller took it; the next click shows the slot
// armed, Odstranit disarms and removes it. A ninth breakpoint is refused.
void SheetDialogsTest::breakpointArmedAndRemovedOnSimulator()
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

    w->Action("Editace")->trigger();
    QVERIFY(!w->Monitoring());
    QVERIFY(project.breakpoints.empty());
}

QTEST_MAIN(SheetDialogsTest)
#include "SheetDialogsTest.moc"
