// quorix-cli asm and upg, run as a user would.

#include <QDir>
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

std::string ff(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += " FF";
    return out;
}

class CliAsm : public ::testing::Test, protected qx::test::TempFiles {};

TEST_F(CliAsm, PrintsTheRowsOfEveryImageThatReceivedBytes)
{
    const QString src = write("t.asm", "start: mov a,#5\r\n.section data\r\n.data.b 1\r\n.section code\r\nbra start\r\n");
    ProcessRun r = cli({ "asm", src, "--listing", dir.filePath("t.lst"), "--srec", dir.filePath("t.s") });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Code FE0002: D5 60 FD" + ff(13) + "\n" + "Const FF4000: 00 00 00 00 01 00 00 00" + ff(8) + "\n" +
                         "Data 000600: 01" + ff(15) + "\n");
    const std::string listing = read("t.lst");
    EXPECT_EQ(listing.substr(0, listing.find('\n') + 1), "FE0002 D5\t\t\tstart:\tmov a,#5\r\n");
    const std::string srec = read("t.s");
    EXPECT_EQ(srec.substr(0, 16), "S0080000742E6173"); // S0 with the file's name
    EXPECT_NE(srec.find("S214FE0002D560FD"), std::string::npos);
    EXPECT_EQ(srec.substr(srec.size() - 14), "S804000000FB\r\n");
}

TEST_F(CliAsm, BankAndDirectPageOptions)
{
    const QString src = write("t.asm", "mov a,[0x650]\r\n");
    EXPECT_EQ(cli({ "asm", src, "--dpr", "6" }).out.substr(0, 20), "Code FE0002: 40 50 F");
    EXPECT_EQ(cli({ "asm", src }).out.substr(0, 23), "Code FE0002: 52 50 06 F");
    const QString upper = write("u.asm", "movw wa,rw2\r\n");
    EXPECT_EQ(cli({ "asm", upper, "--bank", "4" }).out.substr(0, 23), "Code FE0002: 0A 05 8A F");
    EXPECT_EQ(cli({ "asm", upper, "--bank", "5" }).out.substr(0, 17), "Code FE0002: 8A F");
}

TEST_F(CliAsm, ErrorsAndUsage)
{
    const QString bad = write("bad.asm", "reti\r\n  foo\r\n");
    ProcessRun r = cli({ "asm", bad, "--listing", dir.filePath("bad.lst") });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, " R:2 C:6 Unknown instruction:foo\n");
    EXPECT_NE(read("bad.lst").find("Error:Unknown instruction:foo"), std::string::npos);

    // Windows-1250 texts come out as UTF-8.
    const QString czech = write("cz.asm", ".resource T = <0,0>\r\n.resource T assign a,b\r\n");
    r = cli({ "asm", czech });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, " chybí volný T\n");

    EXPECT_EQ(cli({ "asm" }).status, 2);
    EXPECT_EQ(cli({ "asm", bad, "--bank", "16" }).status, 2);
    EXPECT_EQ(cli({ "asm", bad, "--dpr", "0" }).status, 2);
    EXPECT_EQ(cli({ "asm", dir.filePath("missing.asm") }).status, 1);
}

TEST_F(CliAsm, UpgradeFiles)
{
    const QString upg = write("fw.upg", "Firmware 3.0\r\nS0050000414277\r\nS206FF8000010277\r\nS804000000FB\r\n");
    ProcessRun r = cli({ "upg", upg });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Firmware 3.0\nCode FE3FF2:" + ff(14) + " 01 02\n");

    const QString bad = write("bad.upg", "Firmware 3.0\r\nS206FF800001025C\r\n");
    r = cli({ "upg", bad });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Invalid content, line 2\n");
    r = cli({ "upg", dir.filePath("none.upg") });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "File " + dir.filePath("none.upg").toStdString() + " not found.\n");
}

} // namespace
