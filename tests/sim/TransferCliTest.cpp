// quorix-cli's transfer commands against quorix-sim on a pseudo-terminal.

#include "SimProcess.h"

#include "Cp1250.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using qx::test::SimProcess;

namespace {

using qx::test::ProcessRun;

ProcessRun cli(const QStringList& args)
{
    return qx::test::runProgram(QUORIX_CLI, args);
}

std::string s2(uint32_t address, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> body = { uint8_t(data.size() + 4), uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address) };
    body.insert(body.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : body)
        sum += b;
    body.push_back(uint8_t(~sum));
    std::string line = "S2";
    char hex[3];
    for (uint8_t b : body) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line;
}

void writeFile(const QString& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    for (const std::string& l : lines)
        out << l << "\r\n";
}

} // namespace

TEST(TransferCli, UpgradeWritesTheFirmwareAndItsEntries)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("plc"), dump = dir.filePath("flash.bin"), upg = dir.filePath("fw.upg");
    std::vector<uint8_t> code(40);
    for (std::size_t i = 0; i < code.size(); ++i)
        code[i] = uint8_t(i * 3 + 1);
    writeFile(upg, { "Dravik firmware 2.4", s2(0xFE0100, code), s2(0xFF8000, { 0x5A, 0xA5 }), "S804000000FB" });

    SimProcess sim({ "--link", link, "--flash-dump", dump });
    const ProcessRun refused = cli({ "upgrade", upg, "--port", link });
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "Dravik firmware 2.4\nPřerušeno.\n");

    const ProcessRun done = cli({ "upgrade", upg, "--port", link, "--yes", "--timeout", "500" });
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out, "Dravik firmware 2.4\nO.K.\n");
    EXPECT_EQ(done.err.rfind("Upgrade...\nZbývá kroků:", 0), 0u) << done.err;

    ASSERT_EQ(sim.stop(), 0);
    std::ifstream in(dump.toStdString(), std::ios::binary);
    const std::vector<uint8_t> flash { std::istreambuf_iterator<char>(in), {} };
    ASSERT_EQ(flash.size(), 0x18000u);
    EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 0x100, flash.begin() + 0x128), code);
    EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 0x4000, flash.begin() + 0x4002), (std::vector<uint8_t> { 0x5A, 0xA5 }))
        << "a record at 0xFF8000 lands at 0xFE4000";
    const std::vector<uint8_t> entries = { 2, 0, 0xFE, 0, 2, 0, 0xFE, 0, 2, 0, 0xFE, 0 };
    EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 0x10000 + 0x7F00, flash.begin() + 0x10000 + 0x7F0C), entries);
}

TEST(TransferCli, RefusesBadFilesAndCommandLines)
{
    QTemporaryDir dir;
    const QString upg = dir.filePath("bad.upg");
    std::string broken = s2(0xFE0100, { 1, 2, 3 });
    broken.back() = broken.back() == '0' ? '1' : '0';
    writeFile(upg, { "title", s2(0xFE0000 + 2, { 9, 9 }), broken });
    const QString project = QString(QUORIX_SOURCE_DIR) + "/tests/model/data/linka.qpr";
    const QString library = QString(QUORIX_SOURCE_DIR) + "/workspace";

    const struct {
        const char* what;
        QStringList args;
        int status;
        std::string err;
    } cases[] = {
        { "checksum", { "upgrade", upg, "--port", "/nonexistent", "--yes" }, 1, "Chyba:Invalid content, line 3\n" },
        { "no port", { "upgrade", dir.filePath("none.upg"), "--yes" }, 1, "Chyba:File " + dir.filePath("none.upg").toStdString() + " not found.\n" },
        { "port", { "download", project, "--dir", library, "--port", dir.filePath("none") }, 1,
          "COM init:Port " + dir.filePath("none").toStdString() + " nelze vybrat.\n" },
        { "watch", { "monitor", project, "--dir", library, "--port", "/dev/null", "--watch", "nothing" }, 2, "" },
        { "two projects", { "compare", project, project, "--port", "/dev/null" }, 2, "" },
        { "csv", { "monitor", project, "--dir", library, "--port", "/dev/null", "--csv", dir.filePath("none/t.csv") }, 1,
          "Cannot write " + dir.filePath("none/t.csv").toStdString() + "\n" },
    };
    for (const auto& c : cases) {
        const ProcessRun r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err) << c.what;
        }
    }
}

// The demo project of the workspace, compiled and downloaded, compared and
// monitored: the scripted path from a project file to a running controller.
TEST(TransferCli, DemoProjectDownloadsComparesAndIsMonitored)
{
    QTemporaryDir dir;
    const std::filesystem::path work = dir.filePath("workspace").toStdString();
    std::filesystem::copy(std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace", work,
                          std::filesystem::copy_options::recursive);
    const QString project = QString::fromStdString((work / "demo.qpr").string());
    const QString library = QString::fromStdString(work.string());
    const QString link = dir.filePath("plc");
    SimProcess sim({ "--link", link });
    const QStringList common = { "--dir", library, "--port", link, "--timeout", "500" };

    ProcessRun r = cli(QStringList { "compare", project } + common);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "Byl zjištěn rozdíl.\n");
    r = cli(QStringList { "download", project } + common);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "O.K.\n");
    r = cli(QStringList { "compare", project } + common);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "CRC projektů jsou shodná.\n");

    // Without the start input the tank stays empty and the pump off.
    r = cli(QStringList { "monitor", project, "--polls", "5", "--run", "--watch", "hladina", "--watch", "cerpadlo" }
            + common);
    EXPECT_EQ(r.status, 0) << r.err;
    const QStringList lines = QString::fromStdString(r.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << r.out;
    EXPECT_TRUE(lines[0].startsWith("Stop  Perioda=10000us (Smyčka=")) << r.out;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lines[i].endsWith(") [0 ms] hladina=0 cerpadlo=0")) << lines[i].toStdString();
    EXPECT_TRUE(lines[4].startsWith("Run  ")) << r.out;
    EXPECT_EQ(lines[5], "O.K.");

    // Only what the first sheet shows and the watches, or the whole RAM.
    for (const char* poll : { "--sheet=1", "--full" }) {
        r = cli(QStringList { "monitor", project, "--polls", "3", poll, "--watch", "hladina" } + common);
        EXPECT_EQ(r.status, 0) << poll << r.err;
        const QStringList polled = QString::fromStdString(r.out).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(polled.size(), 4) << r.out;
        EXPECT_TRUE(polled[2].endsWith(") [0 ms] hladina=0")) << poll << r.out;
    }

    // Without --polls monitoring goes on until Ctrl+C.
    QProcess p;
    p.start(QUORIX_CLI, QStringList { "monitor", project } + common);
    p.closeWriteChannel();
    int seen = 0;
    while (seen < 3 && p.waitForReadyRead(60000))
        while (p.canReadLine()) {
            p.readLine();
            ++seen;
        }
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().endsWith("O.K.\n"));
}

// With the start input set the demo machine works while it is monitored:
// the loop counter runs, the tank fills and the pump runs.
TEST(TransferCli, TheDemoRunsWhileMonitored)
{
    QTemporaryDir dir;
    const std::filesystem::path work = dir.filePath("workspace").toStdString();
    std::filesystem::copy(std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace", work,
                          std::filesystem::copy_options::recursive);
    const QString workspace = QString::fromStdString(work.string());
    const QString project = QString::fromStdString((work / "demo.qpr").string());
    const QString link = dir.filePath("plc");
    SimProcess sim({ "--link", link, "--input", "DI0=1" });
    const QStringList common = { "--dir", workspace, "--port", link, "--timeout", "500" };
    const QString csvFile = dir.filePath("trend.csv");
    const ProcessRun r = cli(QStringList { "monitor", project, "--polls", "30", "--run", "--watch", "hladina", "--watch",
                                       "cerpadlo", "--csv", csvFile }
                         + common);
    ASSERT_EQ(r.status, 0) << r.err;
    const QStringList lines = QString::fromStdString(r.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 31) << r.out;
    EXPECT_TRUE(lines[29].startsWith("Run  Perioda=10000us (Smyčka=")) << r.out;
    QSet<QString> levels;
    int lastLoops = -1;
    for (int i = 1; i < 30; ++i) {
        const QString& line = lines[i];
        const int loops = line.section("Smyčka=", 1).section(')', 0, 0).toInt();
        EXPECT_GE(loops, lastLoops) << line.toStdString();
        lastLoops = loops;
        levels.insert(line.section("hladina=", 1).section(' ', 0, 0));
    }
    EXPECT_GT(lastLoops, 20) << r.out;
    EXPECT_GT(levels.size(), 3) << r.out; // the level moves
    EXPECT_TRUE(r.out.find("cerpadlo=1") != std::string::npos) << r.out;
    EXPECT_EQ(lines[30], "O.K.");
    EXPECT_EQ(sim.stop(), 0);

    // The trend's CSV: a line per poll with the values printed for it; the
    // time runs on and the tank level rises while the pump runs.
    QFile file(csvFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 31) << rows.join('|').toStdString();
    EXPECT_EQ(rows[0], QString::fromLatin1("\xE8" "as [s];hladina;cerpadlo")); // "čas" in Windows-1250
    double lastTime = -1;
    int rising = 0;
    for (int i = 1; i < 31; ++i) {
        const QStringList fields = rows[i].split(';');
        ASSERT_EQ(fields.size(), 3) << rows[i].toStdString();
        EXPECT_TRUE(fields[0].contains(QRegularExpression("^\\d+\\.\\d{3}$"))) << rows[i].toStdString();
        EXPECT_GE(fields[0].toDouble(), lastTime);
        lastTime = fields[0].toDouble();
        EXPECT_TRUE(lines[i - 1].endsWith(" hladina=" + fields[1] + " cerpadlo=" + fields[2]))
            << lines[i - 1].toStdString() << " / " << rows[i].toStdString();
        if (i > 1) {
            const QStringList before = rows[i - 1].split(';');
            if (before[2] == "1" && fields[2] == "1") {
                EXPECT_GE(fields[1].toInt(), before[1].toInt()) << "pumping: " << rows[i].toStdString();
                rising += fields[1].toInt() > before[1].toInt();
            }
        }
    }
    EXPECT_GT(rising, 0) << rows.join('|').toStdString();
}

// quorix-sim --fast runs simulated time ahead of real time, and --trace-io
// reports the outputs as the program changes them.
TEST(TransferCli, FastSimulationTracesTheOutputs)
{
    QTemporaryDir dir;
    const std::filesystem::path work = dir.filePath("workspace").toStdString();
    std::filesystem::copy(std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace", work,
                          std::filesystem::copy_options::recursive);
    const QString link = dir.filePath("plc");
    QProcess sim;
    sim.start(QUORIX_SIM, { "--link", link, "--fast", "--trace-io", "--input", "DI0=1" });
    ASSERT_TRUE(sim.waitForReadyRead(30000));
    const ProcessRun r = cli({ "monitor", QString::fromStdString((work / "demo.qpr").string()), "--polls", "4", "--run",
                           "--dir", QString::fromStdString(work.string()), "--port", link, "--timeout", "500" });
    ASSERT_EQ(r.status, 0) << r.err;
    const QStringList lines = QString::fromStdString(r.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << r.out;
    // Polls some 50 ms apart see hundreds of 10 ms loops between them.
    const int loops = lines[3].section("Smyčka=", 1).section(')', 0, 0).toInt();
    EXPECT_GT(loops, 500) << r.out;
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(30000));
    EXPECT_EQ(sim.exitCode(), 0);
    const QString trace = QString::fromUtf8(sim.readAllStandardError());
    EXPECT_TRUE(trace.contains(QRegularExpression("quorix-sim: \\d+\\.\\d{3} s DO0=1 "))) << trace.toStdString();
    EXPECT_TRUE(trace.contains(" DO0=0")) << trace.toStdString(); // the pump went off again
    EXPECT_TRUE(trace.contains("AO0=")) << trace.toStdString();
}

// A program that meets an instruction the controller does not know stops,
// and quorix-sim says where and what it was.
TEST(TransferCli, AnUnknownInstructionStopsTheProgramWithAMessage)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("bad.def"), { "group Test {", "  module BAD (\"*48,16;\") {", "    run {",
                                         "\t.data.b 0x6C,0x10", "    };", "  };", "};" });
    writeFile(dir.filePath("bad.qpr"), { "project \"Bad\"{", " loop=5;", " pbadr=1;", " scheme List1{",
                                         "  module[0]=BAD(40,40){", "  }", " }", "}" });
    const QString link = dir.filePath("plc");
    QProcess sim;
    sim.start(QUORIX_SIM, { "--link", link });
    ASSERT_TRUE(sim.waitForReadyRead(30000));
    const ProcessRun r = cli({ "monitor", dir.filePath("bad.qpr"), "--polls", "5", "--run", "--dir", dir.path(), "--port",
                           link, "--timeout", "500" });
    ASSERT_EQ(r.status, 0) << r.err;
    const QStringList lines = QString::fromStdString(r.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << r.out;
    EXPECT_TRUE(lines[4].startsWith("Stop  ")) << r.out; // it ran, then stopped
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(30000));
    const std::string err = sim.readAllStandardError().toStdString();
    EXPECT_NE(err.find("quorix-sim: the program stopped: Code routine: Unknown instruction at 0xFE"), std::string::npos)
        << err;
    EXPECT_NE(err.find(": 6C 10\n"), std::string::npos) << err;
}
