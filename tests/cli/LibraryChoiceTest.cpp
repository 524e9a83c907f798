// Which library quorix-cli reads without --dir, and that a project it cannot
// read is reported before any library is.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using qx::test::ProcessRun;

struct LibraryChoice : ::testing::Test {
    QTemporaryDir tmp;
    QString stray = tmp.filePath("stray");       // a directory full of things that are no library
    QString data = tmp.filePath("data");         // XDG_DATA_HOME
    QString userWorkspace = tmp.filePath("data/quorix/workspace");

    void SetUp() override
    {
        QDir().mkpath(stray);
        write(stray + "/deep-nesting.def", "((((((((");
        QFile::copy(QUORIX_SOURCE_DIR "/workspace/demo.qpr", stray + "/demo.qpr");
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    ProcessRun cli(const QStringList& args, const QString& dir)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", data);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir);
        p.start(QUORIX_CLI, args);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return { p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString() };
    }
};

} // namespace

TEST_F(LibraryChoice, UnreadableProjectIsReportedBeforeTheLibrary)
{
    for (const QString& project : { QString("/nonexistent/x.qpr"), stray }) {
        const ProcessRun r = cli({ "compile", project, "--dir", stray }, stray);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Cannot open file \"" + project.toStdString() + "\"\n");
    }
    EXPECT_FALSE(QFile::exists(userWorkspace));
}

TEST_F(LibraryChoice, ProjectOutsideALibraryUsesTheUsersWorkspace)
{
    // Run where stray definition files lie: they are never read.
    const ProcessRun r = cli({ "compile", "demo.qpr" }, stray);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "O.K.\n");
    EXPECT_TRUE(QFile::exists(userWorkspace + "/Modules.def"));
    EXPECT_TRUE(QFile::exists(userWorkspace + "/work.tqp"));

    const ProcessRun lib = cli({ "lib" }, stray);
    EXPECT_EQ(lib.status, 0) << lib.err;
    EXPECT_NE(lib.out.find("\nTON "), std::string::npos);
}

TEST_F(LibraryChoice, ProjectBesideALibraryUsesIt)
{
    // A library of one module, and a project needing more: the project's own
    // library is read, wherever the tool runs.
    const QString own = tmp.filePath("own");
    QDir().mkpath(own);
    QFile::copy(QUORIX_SOURCE_DIR "/workspace/demo.qpr", own + "/demo.qpr");
    write(own + "/Modules.def", "group G { };");
    const ProcessRun r = cli({ "check", own + "/demo.qpr" }, stray);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("Error in \"deep-nesting.def\""), std::string::npos) << r.err;
    EXPECT_FALSE(QFile::exists(userWorkspace));

    const ProcessRun lib = cli({ "lib" }, own);
    EXPECT_EQ(lib.status, 0) << lib.err;
    EXPECT_EQ(lib.out, "");
}
