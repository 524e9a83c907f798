// The controller dialogs (COM, PLC system, Upgrade) and the help pages.

#include "UiFixture.h"

#include "Cp1250.h"
#include "TComDialog.h"
#include "TController.h"
#include "THelpPages.h"
#include "THelpWindow.h"
#include "TLibrary.h"
#include "TPlcDialog.h"
#include "TProjekt.h"
#include "TSettingsFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

using namespace qx;
using qx::test::UiFixture;

// Each slot builds its own fixture, settings object or port choice, so the slots share no state.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void comSettingsRoundTrip();
    void comDialogFullPoll();
    void comDialogOffersSimulatorAndKeepsAbsentDevice();
    void plcSystemReadsAndWritesSimulator();
    void plcSystemOnPortThatCannotOpen();
    void upgradeMessages();
    void helpPages();
};

void DialogsTest::comSettingsRoundTrip()
{
    TSettingsFile settings;
    // A settings object with no COMSet section gives the defaults checked below: the simulator, a
    // 500 ms timeout, PBDA 1, PBSA 100 and full poll off.
    const TController::TPortChoice fresh = TComDialog::Read(settings);
    QVERIFY(fresh.simulator());
    QCOMPARE(fresh.timeoutMs, 500);
    QCOMPARE(fresh.pbda, 1);
    QCOMPARE(fresh.pbsa, 100);
    QVERIFY(!fresh.fullPoll);

    TController::TPortChoice choice;
    choice.device = "/dev/ttyUSB3";
    choice.speed = 2;
    choice.parity = 2;
    choice.timeoutMs = 750;
    choice.pbda = 5;
    choice.pbsa = 99;
    choice.fullPoll = true;
    // Write also stores the port index passed as its third argument, which Read does not return in
    // the choice; the last check of this block reads it back under the key COM.
    TComDialog::Write(settings, choice, 3);
    const TController::TPortChoice back = TComDialog::Read(settings);
    QCOMPARE(back.device, choice.device);
    QCOMPARE(back.speed, 2);
    QCOMPARE(back.parity, 2);
    QCOMPARE(back.timeoutMs, 750);
    QCOMPARE(back.pbda, 5);
    QCOMPARE(back.pbsa, 99);
    QVERIFY(back.fullPoll);
    QCOMPARE(settings.ReadInteger("COMSet", "COM", -1), 3);

    // Out-of-range numbers in a hand-edited file are brought into range.
    settings.SetText("[COMSet]\r\nSpeed=17\r\nParity=-1\r\nPBDA=300\r\n");
    // The edited text holds Speed=17, Parity=-1 and PBDA=300, and each read value is expected at
    // its nearest bound: speed 4, parity 0, PBDA 126.
    const TController::TPortChoice clamped = TComDialog::Read(settings);
    QCOMPARE(clamped.speed, 4);
    QCOMPARE(clamped.parity, 0);
    QCOMPARE(clamped.pbda, 126);
}

// The dialog's "Číst celou RAM" box gives the choice, which the controller
// hands to monitoring; the settings file keeps it.
void DialogsTest::comDialogFullPoll()
{
    UiFixture f;
    auto w = f.window();
    QVERIFY(!w->Controller().State().fullPoll);
    // The dialog starts from the controller's current port choice, so its full poll box starts
    // unchecked, as the controller's state does.
    TComDialog dialog(w->Controller().Port());
    QCOMPARE(dialog.FullPollBox()->text(), QStringLiteral("Číst celou RAM"));
    QVERIFY(!dialog.FullPollBox()->isChecked());
    dialog.FullPollBox()->setChecked(true);
    // Choice reads the widgets back into a port choice, so checking the box sets fullPoll in the
    // result.
    TController::TPortChoice choice = dialog.Choice();
    QVERIFY(choice.fullPoll);
    // OpenPort returns an empty string on success and carries the choice's fullPoll into the
    // controller's state.
    QVERIFY(w->Controller().OpenPort(choice).empty());
    QVERIFY(w->Controller().State().fullPoll);
    TComDialog::Write(w->Settings(), choice, dialog.PortIndex());
    QCOMPARE(w->Settings().ReadString("COMSet", "FullPoll", ""), std::string("1"));

    choice.fullPoll = false;
    // Reopening with fullPoll off clears the controller's state, but the settings file still holds
    // the "1" written above, so a dialog built from Read shows the box checked.
    QVERIFY(w->Controller().OpenPort(choice).empty());
    QVERIFY(!w->Controller().State().fullPoll);
    QVERIFY(TComDialog(TComDialog::Read(w->Settings())).FullPollBox()->isChecked());
}

void DialogsTest::comDialogOffersSimulatorAndKeepsAbsentDevice()
{
    TController::TPortChoice choice;
    choice.device = "/dev/ttyQX-absent";
    // A device that is not among the found ports is still listed and selected, so Choice gives it
    // back unchanged; the first entry is the simulator.
    TComDialog dialog(choice);
    QCOMPARE(dialog.PortBox()->itemText(0), QStringLiteral("Simulátor"));
    QCOMPARE(dialog.PortBox()->currentText(), QStringLiteral("/dev/ttyQX-absent"));
    QCOMPARE(dialog.Choice().device, choice.device);
    dialog.PortBox()->setCurrentIndex(0);
    QVERIFY(dialog.Choice().simulator());
}

void DialogsTest::plcSystemReadsAndWritesSimulator()
{
    UiFixture f;
    auto w = f.window();
    // The PLC system command opens the dialog as a child of the window; the timed wait runs until
    // its write button is enabled after the read from the simulator, with nothing told to the
    // user.
    w->Action("NastrojePLC")->trigger();
    auto* dialog = w->findChild<TPlcDialog*>();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->WriteButton()->isEnabled(), 30000);
    QVERIFY(f.told.isEmpty());
    QCOMPARE(dialog->Config().Loop, 5);
    QCOMPARE(dialog->Config().Comspeed, 38);

    w->Controller().Simulator(); // the write goes to the built-in controller
    dialog->WriteButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->WriteButton()->isEnabled(), 30000);
    QCOMPARE(dialog->Status(), QStringLiteral("Konfigurace zapsána do PLC."));
}

void DialogsTest::plcSystemOnPortThatCannotOpen()
{
    UiFixture f;
    // The settings point the port at a device path that does not exist, so opening it fails.
    f.writeFile("quorix.ini", "[COMSet]\r\nDevice=/nonexistent/ttyQX\r\n");
    auto w = f.window();
    w->OpenPortFromSettings();
    QCOMPARE(f.told.size(), 1);
    QVERIFY2(f.told[0].startsWith("COM init:"), qPrintable(f.told[0]));
    // The PLC system command tries the port again, tells a second "COM init:" message and opens no
    // dialog.
    w->Action("NastrojePLC")->trigger();
    QCOMPARE(f.told.size(), 2);
    QVERIFY(f.told[1].startsWith("COM init:"));
    QVERIFY(!w->findChild<TPlcDialog*>());
}

void DialogsTest::upgradeMessages()
{
    UiFixture f;
    auto w = f.window();
    // Two upgrade files: the first is expected to fail loading, the second to load.
    f.writeFile("bad.upg", "Firmware 3.0\r\nS206FF800001025C\r\n");
    f.writeFile("good.upg", "Firmware 3.0\r\nS0050000414277\r\nS206FF8000010277\r\nS804000000FB\r\n");
    QString file = QString::fromStdString((f.startDir() / "bad.upg").string());
    // chooseFile gives the file dialog's answer: the current value of file when the filters offer
    // *.upg, an empty string otherwise; file is captured by reference, so the test switches files
    // between triggers.
    w->chooseFile = [&](const QString&, const QString& filters, const QString&, bool) {
        return filters.contains("*.upg") ? file : QString();
    };
    w->Action("NastrojeUpgrade")->trigger();
    // The failed load tells one message starting with "Chyba:" and puts the same text in the
    // status bar.
    QCOMPARE(f.told.size(), 1);
    QVERIFY2(f.told[0].startsWith("Chyba:"), qPrintable(f.told[0]));
    QCOMPARE(w->StatusText(), f.told[0]);

    file = QString::fromStdString((f.startDir() / "good.upg").string());
    // With answer false the upgrade question is refused.
    f.answer = false;
    w->Action("NastrojeUpgrade")->trigger();
    if (f.told.size() == 1) { // the file loaded: the question comes
        QCOMPARE(f.asked, QStringList { "Provést upgrade na \"good.upg\"?" });
        QCOMPARE(w->StatusText(), QStringLiteral("Přerušeno."));
        QVERIFY(!w->Controller().Running());
    } else {
        // A second told message means the good file did not load; its text becomes the failure
        // message.
        QFAIL(qPrintable(f.told.last()));
    }
}

void DialogsTest::helpPages()
{
    UiFixture f;
    f.copyWorkspace();
    auto w = f.window();
    w->writeOnClose = false;
    QVERIFY(w->StartUp(QString()));
    // The contents page must name every library group; the names are CP1250 and are converted
    // before comparing.
    w->Action("NapovedaObsah")->trigger();
    QVERIFY(w->Help());
    QVERIFY(w->Help()->isVisible());
    const QString contents = w->Help()->Browser()->toPlainText();
    for (const TLibrary::Group& group : f.library.groups())
        QVERIFY(contents.contains(toUnicode(group.name)));

    // The first module of the first group: the page shown for its help keyword names the module
    // and each of its items.
    const TPrototyp& module = *f.library.groups().front().modules.front();
    w->Help()->ShowKeyword(QString::fromStdString(module.helpKeyword()));
    const QString page = w->Help()->Browser()->toPlainText();
    QVERIFY(page.contains(toUnicode(module.name)));
    for (const TPrototypItem& item : module.items)
        QVERIFY2(page.contains(toUnicode(item.name)), qPrintable(toUnicode(item.name)));
    // An unknown module keyword resolves to a page containing "Knihovna prvků".
    QVERIFY(THelpPages::Resolve(f.library, "help:no-such-module").contains("Knihovna prvků"));
}

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
