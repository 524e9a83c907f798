// quorix-cli edit: the result on standard output or in a file, messages on
// standard error, and a failing line that writes nothing.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qx::test {
namespace {

const QString kData = QUORIX_TEST_DATA;

std::string fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

ProcessRun edit(const QString& script, const QStringList& more = {})
{
    return runProgram(QUORIX_CLI, QStringList { "edit", kData + "/empty.qpr", script, "--dir", kData + "/lib" } + more);
}

TEST(EditCli, WritesTheEditedProjectAndShowsMessages)
{
    TempFiles files;
    const ProcessRun run = edit(kData + "/../scripts/properties.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, fileBytes(kData + "/../scripts/properties.qpr"));
    EXPECT_EQ(run.err, "message: P: Chybná hodnota(Unknown item name:abc):abc\n");

    const ProcessRun toFile = edit(kData + "/../scripts/properties.txt", { "--out", files.path("out.qpr") });
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(files.read("out.qpr"), run.out);
}

TEST(EditCli, AFailingLineWritesNothing)
{
    TempFiles files;
    const QString script = files.write("bad.txt", "drop G2 100 100\n# comment\n\ndrop NOSUCH 10 10\ndrop G2 300 100\n");
    const ProcessRun run = edit(script, { "--out", files.path("out.qpr") });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("line 4: Neznamy typ:NOSUCH"), std::string::npos) << run.err;
    EXPECT_FALSE(QFile::exists(files.path("out.qpr")));

    for (const char* line : { "undo", "properties 5 5 P=1", "label 5 5 x", "sheet 2", "click 1", "tick -1", "frobnicate" }) {
        const QString other = files.write("other.txt", QByteArray(line) + "\n");
        const ProcessRun failed = edit(other);
        EXPECT_EQ(failed.status, 1) << line;
        EXPECT_EQ(failed.err.rfind("line 1: ", 0), 0u) << line << ": " << failed.err;
        EXPECT_EQ(failed.out, "") << line;
    }
}

} // namespace
} // namespace qx::test
