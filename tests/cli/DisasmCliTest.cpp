// quorix-cli disasm, run as a user would: S-records written by asm --srec,
// upgrade files, and the errors.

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

class CliDisasm : public ::testing::Test, protected qx::test::TempFiles {};

TEST_F(CliDisasm, ShowsWhatTheAssemblerWrote)
{
    const QString src = write("t.asm", "start:\tmov a,#5\r\n\tmovw [0x0612],wa\r\n\tbbc [0x1000:3],start\r\n"
                                       ".section data\r\n.data.b 0x6C,0x10\r\n");
    const QString srec = dir.filePath("t.s19");
    ASSERT_EQ(cli({ "asm", src, "--srec", srec }).status, 0);
    const ProcessRun r = cli({ "disasm", srec });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "; Code\n"
                     "FE0002  D5                   movn a,#0x05\n"
                     "FE0003  5B 12 06             movw [0x0612],wa\n"
                     "FE0006  6C 9B 00 10 F7       bbc [0x1000:3],0xFE0002\n");
    const ProcessRun data = cli({ "disasm", srec, "data" });
    EXPECT_EQ(data.status, 0) << data.err;
    EXPECT_EQ(data.out, "; Data\n000600  6C 10                db 0x6C,0x10\n");
}

TEST_F(CliDisasm, UpgradeFilesAndRoutineEntries)
{
    // An upgrade file: a title line, then records for the Code image; its
    // three entries point at the Code base.
    const QString upg = write("f.upg", "Firmware 1.0\r\nS207FE00020A006688\r\n");
    const ProcessRun r = cli({ "disasm", upg });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "; Code\n; Init, Code, Nostep routine\n"
                     "FE0002  0A 00                mov rp,#0x00\n"
                     "FE0004  66                   retp\n");
}

TEST_F(CliDisasm, Errors)
{
    struct Case {
        QByteArray content;
        QString image;
        int status;
        std::string message;
    };
    const Case cases[] = {
        { "S00600004844521B\r\nS2080006000102\r\n", "", 1, "Invalid content, line 2" },
        { "S00600004844521B\r\nS205500000AA00\r\n", "", 1, "Address 0x500000 lies outside the images, line 2" },
        { "S804000000FB\r\n", "Stack", 2, "unknown image Stack" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        QStringList args = { "disasm", write("e.s19", c.content) };
        if (!c.image.isEmpty())
            args << c.image;
        const ProcessRun r = cli(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(cli({ "disasm", dir.filePath("missing.s19") }).status, 1);
}

} // namespace
