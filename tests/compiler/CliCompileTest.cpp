// quorix-cli compile and info on the demo project, run as a user would.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using qx::test::ProcessRun;

const QString kWorkspace = QString(QUORIX_SOURCE_DIR) + "/workspace";

// A start directory of its own: the workspace's module library and a small
// project of three sheets as demo.qpr.
class CliCompile : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDirIterator it(kWorkspace, { "*.def" }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = dir.filePath(QDir(kWorkspace).relativeFilePath(from));
            QDir().mkpath(QFileInfo(to).path());
            ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
        }
        ASSERT_TRUE(QFile::copy(QString(QUORIX_TEST_DATA) + "/compile-demo.qpr", dir.filePath("demo.qpr")));
    }
    ProcessRun cli(const QStringList& args, const QString& workingDir = {})
    {
        return qx::test::runProgram(QUORIX_CLI, args, workingDir);
    }
    std::string read(const QString& name)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll().toStdString();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(CliCompile, CompilesTheDemoWithItsOutputs)
{
    ProcessRun r = cli({ "compile", dir.filePath("demo.qpr"), "--dir", dir.path(), "--srec", dir.filePath("demo.s"),
                         "--listing", dir.filePath("demo.lst") });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "O.K.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(read("work.tqp").find("Demo"), std::string::npos);

    const std::string srec = read("demo.s");
    EXPECT_EQ(srec.substr(0, 18), "S007000044656D6F73"); // S0 titled with the project name
    EXPECT_NE(srec.find("S214FE00020A00719F000671A2"), std::string::npos);
    const std::string listing = read("demo.lst");
    EXPECT_NE(listing.find("; Ovl\xE1" "d\xE1n\xED:SR:Init(0)\r\nFF000B 6C 48 04"), std::string::npos) << listing;
}

TEST_F(CliCompile, PrintsTheRowsAndTheReport)
{
    ProcessRun r = cli({ "compile", "demo.qpr", "--hex" }, dir.path()); // the current directory is the start directory
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Code FE0002: 0A 00 71 9F 00 06 71 A2 D6 6F 14", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nDesc FF7FC0: 00 00 00 00 44 65 6D 6F 00 FF"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 5), "O.K.\n");

    r = cli({ "info", "demo.qpr" }, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("\nProjekt: Demo\n\nPoužitá paměť:\n sekce Data: 20 bajtů (0%)\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n<konec výpisu>\n"), std::string::npos) << r.out;
}

TEST_F(CliCompile, FailuresGoToStandardError)
{
    const QString sample = QString(QUORIX_SOURCE_DIR) + "/tests/model/data/linka.qpr";
    for (const char* command : { "compile", "info" }) {
        ProcessRun r = cli({ command, sample, "--dir", dir.path() });
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.out, "") << command;
        EXPECT_EQ(r.err, "Výstup:nezapojený odkaz:stop\n") << command;
    }
    ProcessRun r = cli({ "compile" });
    EXPECT_EQ(r.status, 2);
}
