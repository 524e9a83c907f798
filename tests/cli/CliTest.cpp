// Runs quorix-cli as a user would and checks its output and exit status.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

} // namespace

TEST(CliEval, PrintsOneValuePerExpression)
{
    ProcessRun r = cli({ "eval", "1+2*3", "-0.5", "1:30", "2147483647+1", "--name", "a=0x10", "a*2" });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "7\n-500\n90000\n-2147483648\n32\n");
}

TEST(CliEval, FirstErrorStopsWithStatus1AndUtf8Message)
{
    ProcessRun r = cli({ "eval", "1", "$FF", "2" });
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
    ProcessRun help = cli({ "eval", "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: quorix-cli eval"), std::string::npos);
    EXPECT_EQ(cli({ "--help" }).status, 0);
}

namespace {

std::string workspace() { return std::string(QUORIX_SOURCE_DIR) + "/workspace"; }

} // namespace

TEST(CliLib, ListsTheStandardModulesInRegistryOrder)
{
    ProcessRun r = cli({ "lib", "--dir", QString::fromStdString(workspace()) });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const QStringList lines = QString::fromStdString(r.out).split('\n', Qt::SkipEmptyParts);
    for (const char* line : { "ADD16  group=Aritmetika version=0 inputs=2 outputs=2 params=0",
                              "AND2  group=Logické version=0 inputs=2 outputs=1 params=0",
                              "CONST16  group=Aritmetika version=0 inputs=0 outputs=1 params=1",
                              "NOT  group=Logické version=0 inputs=1 outputs=1 params=0",
                              "OR2  group=Logické version=0 inputs=2 outputs=1 params=0",
                              "SR  group=Klopné version=0 inputs=2 outputs=1 params=0",
                              "TON  group=Časovače version=0 inputs=2 outputs=2 params=2",
                              "XOR2  group=Logické version=0 inputs=2 outputs=1 params=0" })
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.front().startsWith("ADD16 ")); // sorted by name
}

TEST(CliLib, JsonDescribesEveryModule)
{
    ProcessRun r = cli({ "lib", "--dir", QString::fromStdString(workspace()), "--json" });
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray modules = doc.array();
    const auto module = [&](const QString& name) {
        for (const QJsonValue& m : modules)
            if (m.toObject()["name"].toString() == name)
                return m.toObject();
        return QJsonObject();
    };
    const QJsonObject add = module("ADD16");
    EXPECT_EQ(add["name"].toString(), "ADD16");
    EXPECT_EQ(add["aliases"].toArray()[0].toObject()["name"].toString(), "ADD");
    EXPECT_EQ(add["pins"].toArray(), (QJsonArray { QJsonArray { 0, 8 }, QJsonArray { 0, 24 }, QJsonArray { 48, 8 }, QJsonArray { 48, 24 } }));
    const QJsonObject a = add["items"].toArray()[0].toObject();
    EXPECT_EQ(a["name"].toString(), "A");
    EXPECT_TRUE(a["input"].toBool());
    EXPECT_EQ(a["format"].toInt(), -10);
    EXPECT_EQ(a["low"].toInt(), -32768);
    EXPECT_EQ(add["sections"].toObject()["run"].toArray(), QJsonArray { 0 });
    for (const char* key : { "group", "version", "unique", "rare", "target", "globalExclude", "globalDemand",
                             "localExclude", "localDemand", "inputs", "outputs", "params", "upper", "lower",
                             "debugSwitch" })
        EXPECT_TRUE(add.contains(key)) << key;
    for (const char* key : { "aliases", "size", "format", "low", "high", "init", "input", "const", "var", "mutable",
                             "inherit", "array", "address", "mapping", "listed", "debugOnly" })
        EXPECT_TRUE(a.contains(key)) << key;
    const QJsonObject k = module("CONST16")["items"].toArray()[1].toObject();
    EXPECT_EQ(k["low"].toInt(), -30000);
    EXPECT_TRUE(k["const"].toBool());
}

TEST(CliLib, LoadErrorAndWarnings)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const char* text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("Modules.def", "group G {\n  module Bad (\"*16,16; moveto(0,3); lineto(4,3);\") {\n    bit Q;\n  };\n};\n");
    ProcessRun r = cli({ "lib", "--dir", dir.path() });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "warning: Chybná definice:Bad\n");

    write("b.def", "group G {\n  module M {\n    bit Q\n  };\n};\n");
    r = cli({ "lib", "--dir", dir.path() });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "warning: Chybná definice:Bad\nError in \"b.def\" line 4 column 4 :; expected instead of } !\n");
    EXPECT_EQ(cli({ "lib", "extra" }).status, 2);
}
