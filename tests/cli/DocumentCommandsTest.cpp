// quorix-cli check and fmt on project files.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using qx::test::ProcessRun;

ProcessRun cli(const QStringList& args)
{
    return qx::test::runProgram(QUORIX_CLI, args);
}

const QString kWorkspace = QString(QUORIX_SOURCE_DIR) + "/workspace";
const QString kSample = QString(QUORIX_SOURCE_DIR) + "/tests/model/data/linka.qpr";

std::string bytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

} // namespace

TEST(CliCheck, ReportsASummaryOrTheError)
{
    ProcessRun r = cli({ "check", kSample, "--dir", kWorkspace });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok\nsheets=2 elements=5 links=11\n");

    QTemporaryDir temp;
    const QString bad = temp.filePath("bad.qpr");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("project \"P\"{\r\n scheme A{\r\n  module[0]=NAND(0,0){\r\n  }\r\n }\r\n}\r\n");
    f.close();
    r = cli({ "check", bad, "--dir", kWorkspace });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error line 3: \"  module[0]=NAND(0,0){\" Unknown module type:NAND\n");

    // Modules come from the current directory unless --dir says otherwise.
    r = cli({ "check", kSample, "--dir", temp.path() });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unknown module type:"), std::string::npos) << r.err;
}

TEST(CliFmt, WritesTheProjectAsSaved)
{
    ProcessRun r = cli({ "fmt", kSample, "--dir", kWorkspace });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, bytes(kSample));

    r = cli({ "fmt", "/nonexistent/x.qpr", "--dir", kWorkspace });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Cannot open file \"/nonexistent/x.qpr\"", 0), 0u) << r.err;

    EXPECT_EQ(cli({ "fmt" }).status, 2);
    EXPECT_EQ(cli({ "check", "a.qpr", "b.qpr" }).status, 2);
}
