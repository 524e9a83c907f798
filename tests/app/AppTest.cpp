// quorix run as a program: the screenshots of the demo monitored on the
// built-in simulator and of a wire being drawn, the options, and a library
// error at start.

#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

using qx::test::runProgram;

class AppTest : public QObject {
    Q_OBJECT

private slots:
    void screenshotOfMonitoredDemo();
    void screenshotFromSourceTree();
    void screenshotOfAWireBeingDrawn();
    void badOptions_data();
    void badOptions();
    void libraryErrorEndsProgram();
    void firstStartMakesUserWorkspace();

private:
    QString copyWorkspace(QTemporaryDir& dir)
    {
        std::filesystem::copy(std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace", dir.path().toStdString(),
                              std::filesystem::copy_options::recursive);
        // What a user's runs left there is not part of the fixture.
        QFile::remove(QDir(dir.path()).filePath("work.tqp"));
        QFile::remove(QDir(dir.path()).filePath("quorix.ini"));
        // Nor the lock of screenshotFromSourceTree's run, if it runs meanwhile.
        QFile::remove(QDir(dir.path()).filePath("demo.qpr.lock"));
        return dir.path();
    }
};

void AppTest::screenshotOfMonitoredDemo()
{
    QTemporaryDir dir;
    const QString ws = copyWorkspace(dir);
    const auto r = runProgram(QUORIX_PROGRAM, { "--screenshot", "shot.png", "--run", "1", "demo.qpr" }, ws);
    QCOMPARE(r.status, 0);
    const QImage image(QDir(ws).filePath("shot.png"));
    QVERIFY(!image.isNull());
    QVERIFY(image.width() >= 300 && image.height() >= 200);
    // A screenshot run leaves the user's settings alone.
    QVERIFY(!QFile::exists(QDir(ws).filePath("quorix.ini")));

    // It only looks: a project open in an editor (its lock held by a live
    // process, this one) is pictured all the same, and its lock stays.
    QCOMPARE(runProgram(QUORIX_PROGRAM, { "--screenshot", "free.png", "demo.qpr" }, ws).status, 0);
    QLockFile editor(QDir(ws).filePath("demo.qpr.lock"));
    QVERIFY(editor.tryLock(0));
    QCOMPARE(runProgram(QUORIX_PROGRAM, { "--screenshot", "open.png", "demo.qpr" }, ws).status, 0);
    const QImage free(QDir(ws).filePath("free.png"));
    QVERIFY(!free.isNull());
    QCOMPARE(QImage(QDir(ws).filePath("open.png")), free);
    QVERIFY(editor.isLocked());
}

// From the source tree: the library is the project's directory's.
void AppTest::screenshotFromSourceTree()
{
    QTemporaryDir out;
    const QString shot = QDir(out.path()).filePath("main.png");
    const auto r = runProgram(QUORIX_PROGRAM, { "--screenshot", shot, "workspace/demo.qpr" }, QUORIX_SOURCE_DIR);
    QCOMPARE(r.status, 0);
    QVERIFY(!QImage(shot).isNull());
}

// --wire starts a wire at a pin of the sheet --sheet shows: the picture
// differs from the sheet alone by the rubber wire; from empty space no wire
// starts and the run fails.
void AppTest::screenshotOfAWireBeingDrawn()
{
    QTemporaryDir dir;
    const QString ws = copyWorkspace(dir);
    auto r = runProgram(QUORIX_PROGRAM, { "--screenshot", "plain.png", "--sheet", "2", "demo.qpr" }, ws);
    QCOMPARE(r.status, 0);
    r = runProgram(QUORIX_PROGRAM, { "--screenshot", "wire.png", "--sheet", "2", "--wire", "608,128,760,196", "demo.qpr" }, ws);
    QCOMPARE(r.status, 0);
    const QImage plain(QDir(ws).filePath("plain.png"));
    const QImage wire(QDir(ws).filePath("wire.png"));
    QVERIFY(!plain.isNull() && plain.size() == wire.size());
    QVERIFY(plain != wire);
    r = runProgram(QUORIX_PROGRAM, { "--screenshot", "none.png", "--sheet", "2", "--wire", "500,500,600,600", "demo.qpr" }, ws);
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.find("no wire starts at 500,500") != std::string::npos);
    QVERIFY(!QFile::exists(QDir(ws).filePath("none.png")));
}

void AppTest::badOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("run without screenshot") << QStringList { "--run", "2" };
    QTest::newRow("run not a number") << QStringList { "--screenshot", "a.png", "--run", "x" };
    QTest::newRow("missing value") << QStringList { "--screenshot" };
    QTest::newRow("unknown option") << QStringList { "--fast" };
    QTest::newRow("two projects") << QStringList { "a.qpr", "b.qpr" };
    QTest::newRow("wire of three numbers") << QStringList { "--screenshot", "a.png", "--wire", "1,2,3" };
    QTest::newRow("sheet 0") << QStringList { "--screenshot", "a.png", "--sheet", "0" };
    QTest::newRow("wire without screenshot") << QStringList { "--wire", "1,2,3,4" };
}

void AppTest::badOptions()
{
    QFETCH(QStringList, args);
    const auto r = runProgram(QUORIX_PROGRAM, args);
    QCOMPARE(r.status, 2);
    QVERIFY(r.err.find("usage: quorix") != std::string::npos);
}

void AppTest::libraryErrorEndsProgram()
{
    QTemporaryDir dir;
    std::ofstream(dir.filePath("Modules.def").toStdString()) << "group \"G\"\nmodule M {\n  nonsense\n";
    const auto r = runProgram(QUORIX_PROGRAM, { "--screenshot", "shot.png" }, dir.path());
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.find("Modules.def") != std::string::npos, r.err.c_str());
    QVERIFY(!QFile::exists(dir.filePath("shot.png")));
    QVERIFY(!QFile::exists(dir.filePath("work.tqp")));
}

// Started where there is no library: the user's workspace is made (a copy
// of the standard one) and the program starts there, on the demo.
void AppTest::firstStartMakesUserWorkspace()
{
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const auto r = runProgram(QUORIX_PROGRAM, { "--screenshot", "shot.png" }, elsewhere.path());
    if (saved.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
    QCOMPARE(r.status, 0);
    const QDir workspace(home.filePath("quorix/workspace"));
    QVERIFY(workspace.exists("Modules.def"));
    QVERIFY(workspace.exists("demo.qpr"));
    // The screenshot's name was given relative to where the program started.
    QVERIFY(!QImage(QDir(elsewhere.path()).filePath("shot.png")).isNull());
    QVERIFY2(r.err.find("quorix:") == std::string::npos, r.err.c_str()); // nothing was told
}

QTEST_GUILESS_MAIN(AppTest)
#include "AppTest.moc"
