// Runs quorix-cli as a user would and checks its output and exit status.

#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

CliRun cli(const QStringList& args)
{
    QProcess p;
    p.start(QUORIX_CLI, args);
    p.waitForFinished(60000);
    return { p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString() };
}

} // namespace

TEST(CliEval, PrintsOneValuePerExpression)
{
    CliRun r = cli({ "eval", "1+2*3", "-0.5", "1:30", "2147483647+1", "--name", "a=0x10", "a*2" });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "7\n-500\n90000\n-2147483648\n32\n");
}

TEST(CliEval, FirstErrorStopsWithStatus1AndUtf8Message)
{
    CliRun r = cli({ "eval", "1", "$FF", "2" });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(r.err, "TTokens::Hodnota: Neznámé jméno:$FF\n");

    r = cli({ "eval", "--name", "a=1", "b" });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "TTokens::Hodnota: Neznámé jméno:b\n");
}

TEST(CliEval, UsageErrors)
{
    EXPECT_EQ(cli({ "frobnicate" }).status, 2);
    EXPECT_EQ(cli({ "eval" }).status, 2);
    EXPECT_EQ(cli({ "eval", "--bogus", "1" }).status, 2);
    CliRun help = cli({ "eval", "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: quorix-cli eval"), std::string::npos);
    EXPECT_EQ(cli({ "--help" }).status, 0);
}
