// An error escaping an event handler is shown, not fatal: the program and
// the user's unsaved work survive it.

#include "Cp1250.h"
#include "Error.h"
#include "TApplication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

namespace {

using namespace qx::literals;
constexpr std::string_view kMessage = "Čtení longu mimo RAM:FFFFFFFF"_w;

class Raising : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw qx::Error(std::string(kMessage));
        return QObject::event(e);
    }
};

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void escapedErrorIsReportedAndTheProgramGoesOn()
    {
        auto* app = static_cast<qx::TApplication*>(QCoreApplication::instance());
        QStringList shown;
        app->report = [&](const QString& text) { shown << text; };
        Raising target;
        QEvent event(QEvent::User);
        QVERIFY(QCoreApplication::sendEvent(&target, &event));
        QCOMPARE(app->escapedErrors(), 1);
        QVERIFY(shown.isEmpty()); // not inside the event that raised it
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown[0], QString::fromUtf8("Čtení longu mimo RAM:FFFFFFFF"));
        // Events go on being delivered.
        QEvent other(QEvent::None);
        QCoreApplication::sendEvent(&target, &other);
        QCOMPARE(app->escapedErrors(), 1);
    }
};

int main(int argc, char** argv)
{
    qx::TApplication app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ApplicationTest.moc"
