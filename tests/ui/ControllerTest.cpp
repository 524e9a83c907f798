// The adapter to the controller: a value write on a line that never answers
// runs beside the window's event loop, and its failure arrives there.

#include "UiFixture.h"

#include "TController.h"
#include "TLoopbackStream.h"
#include "TProjekt.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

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

QTEST_MAIN(ControllerTest)
#include "ControllerTest.moc"
