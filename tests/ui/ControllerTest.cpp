// The adapter to the controller: a value write on a line that never answers
// runs beside the window's event loop, and its failure arrives there.

#include "UiFixture.h"

#include "Cp1250.h"
#include "TController.h"
#include "TLibReader.h"
#include "TLoopbackStream.h"
#include "TProjekt.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <optional>
#include <thread>

using namespace qx;
using qx::test::UiFixture;

namespace {

// A line on which nothing ever answers: every read waits for its deadline.
class DeadLine : public TLoopbackStream {
public:
    long read(uint8_t*, std::size_t, Deadline deadline) override
    {
        std::this_thread::sleep_until(deadline);
        return 0;
    }
};

} // namespace

class ControllerTest : public QObject {
    Q_OBJECT

private slots:
    void writeOnDeadLineKeepsWindowResponsive();
    void simulatorIsTheDefaultPort();
    void configWriteAndInfoOnTheDemo();
    void portChangeWaitsForTheCallUnderWay();
};

void ControllerTest::writeOnDeadLineKeepsWindowResponsive()
{
    UiFixture f;
    TProjekt project(&f.library);
    TController controller(project);
    controller.UseStream(std::make_unique<DeadLine>(), TController::TPortChoice {});
    project.ram.Reset(0x600, 0x100);

    TRamWrite write;
    write.kind = TRamWrite::Kind::Word;
    write.dataStart = 0x600;
    write.bitAddress = 0x610 * 8;
    write.value = 7;
    std::optional<std::string> result;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(controller.WriteValue(write, [&](const std::string& error) { result = error; }));
    QVERIFY(controller.Busy());
    QVERIFY(!controller.WriteValue(write, [](const std::string&) {})); // one call at a time

    // The event loop keeps turning while the write waits on the line.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 60000);
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks) + " ticks in " + QString::number(clock.elapsed()) + " ms"));
    QCOMPARE(*result, std::string("Chyba komunikace"));
    QVERIFY(!controller.Busy());

    // An online write of the model's own (a click) answered while a settings
    // read is under way does not end the read's call.
    controller.Session().RamWriter().Write(write);
    std::optional<bool> read;
    QVERIFY(controller.ReadSettings([&](bool ok, const TControllerSettings&) { read = ok; }));
    bool freedEarly = false;
    QObject::connect(&ticker, &QTimer::timeout, [&] { freedEarly |= !read && !controller.Busy(); });
    QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), 60000);
    QVERIFY(!*read);
    QVERIFY(!freedEarly);
    QVERIFY(!controller.Busy());
}

void ControllerTest::simulatorIsTheDefaultPort()
{
    UiFixture f;
    TProjekt project(&f.library);
    TController controller(project);
    QVERIFY(controller.Port().simulator());
    std::optional<bool> ok;
    TControllerSettings read;
    QVERIFY(controller.ReadSettings([&](bool success, const TControllerSettings& s) {
        ok = success;
        read = s;
    }));
    QTRY_VERIFY_WITH_TIMEOUT(ok.has_value(), 30000);
    QVERIFY(*ok);
    QVERIFY(!read.idText.empty());
}

// The configuration goes to the simulated controller through the session's
// queue; "Info" reports the memory use of the compiled demo.
void ControllerTest::configWriteAndInfoOnTheDemo()
{
    UiFixture f;
    f.copyWorkspace();
    QCOMPARE(loadLibrary(f.library, f.startDir()), std::string());
    TProjekt project(&f.library);
    project.startDir = f.startDir();
    QCOMPARE(project.Open(pathText(f.startDir() / "demo.qpr")), std::string());
    TController controller(project);

    std::optional<TControllerSettings> read;
    QVERIFY(controller.ReadSettings([&](bool success, const TControllerSettings& s) {
        QVERIFY(success);
        read = s;
    }));
    QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), 30000);
    std::optional<bool> written;
    QVERIFY(controller.WriteConfig(read->config, [&](bool ok) { written = ok; }));
    QVERIFY(controller.Busy());
    QTRY_VERIFY_WITH_TIMEOUT(written.has_value(), 30000);
    QVERIFY(*written);
    QVERIFY(!controller.Busy());

    bool error = true;
    const std::vector<std::string> report = controller.Info(error);
    QVERIFY(!error);
    QVERIFY(report.size() > 1);
    QVERIFY(project.compiled);
}

// Choosing another port while a call waits on a dead line: the call ends
// first and still reports, and the controller takes new calls.
void ControllerTest::portChangeWaitsForTheCallUnderWay()
{
    UiFixture f;
    TProjekt project(&f.library);
    TController controller(project);
    TController::TPortChoice dead;
    dead.timeoutMs = 50;
    controller.UseStream(std::make_unique<DeadLine>(), dead);
    std::optional<bool> ok;
    QVERIFY(controller.ReadSettings([&](bool success, const TControllerSettings&) { ok = success; }));
    QCOMPARE(controller.OpenPort(TController::TPortChoice {}), std::string());
    QTRY_VERIFY_WITH_TIMEOUT(ok.has_value(), 30000);
    QVERIFY(!*ok);
    QVERIFY(!controller.Busy());
    std::optional<bool> again;
    QVERIFY(controller.ReadSettings([&](bool success, const TControllerSettings&) { again = success; }));
    QTRY_VERIFY_WITH_TIMEOUT(again.has_value(), 30000);
    QVERIFY(*again);
}

QTEST_MAIN(ControllerTest)
#include "ControllerTest.moc"
