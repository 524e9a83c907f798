// The tool against quorix-sim on a pseudo-terminal: the program is started
// and stopped by each test. Deadlines are generous and nothing here depends
// on how long anything takes.

#include "Cp1250.h"
#include "Error.h"
#include "TComPort.h"
#include "SimProcess.h"
#include "TPlc.h"

#include <QProcess>
#include <QTemporaryDir>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qx;
using Bytes = std::vector<uint8_t>;

namespace {

using test::SimProcess;

// The tool's side: a port on the simulator's line and the services on it.
struct Line {
    // Members are built in declaration order. The simulator must be running and the port must
    // exist before plc is built on port and settings.
    SimProcess sim;
    TComPort port;
    TPlcSettings settings;
    TPlc plc { port, settings };

    Line(const QStringList& args, int replyTimeoutMs, int baud = 38400) : sim(args)
    {
        if (sim.path().empty())
            throw std::runtime_error("quorix-sim printed no path");
        port.Open(sim.path(), baud, false, 500, 0);
        // Tests change settings after construction, for example answerAddress or replyTimeoutMs,
        // and expect later services to use the new values.
        settings.replyTimeoutMs = replyTimeoutMs;
    }

    Bytes readRam(uint16_t offset, uint8_t count)
    {
        TPbRequest rq = plc.request();
        rq.readArea = area::kRam;
        rq.readAddress = offset;
        rq.readCount = count;
        Bytes out(count);
        // Failure becomes an exception, so callers can compare the returned bytes directly.
        if (!plc.repeat([&] { return Read(rq, out.data()); }, true))
            throw std::runtime_error("RAM read failed");
        return out;
    }
};

} // namespace

TEST(SimLine, EveryServiceOverThePseudoTerminal)
{
    Line line({ "--pbaddr", "5", "--id", "Dravik CPU-16LX v2.3 (zkouška)" }, 2000);
    line.settings.answerAddress = 5;
    TPlc& plc = line.plc;

    TControllerSettings s = plc.readSettings();
    // The identification arrives in the tool's text encoding, so the expected UTF-8 text is
    // converted before comparing.
    EXPECT_EQ(s.idText, fromUtf8("Dravik CPU-16LX v2.3 (zkouška)"));
    EXPECT_EQ(s.projectId, "") << "erased flash (FF bytes through the line) holds no project";
    // The default configuration, with the address taken from --pbaddr 5.
    EXPECT_EQ(s.config, (TPlcConfig { 10, 38, 5, 5, 0 }));

    // The FDL status request, a fixed frame.
    TReply r;
    // A raw six-byte telegram body sent straight through the port, bypassing the TPlc services.
    ASSERT_TRUE(line.port.Transfer(Bytes { 0, 5, 100, 0x49, 0, 0 }, 2000, &r));
    EXPECT_EQ(Bytes(r.bytes.begin(), r.bytes.begin() + 6), Bytes({ 0x10, 100, 5, 0x00, 0x69, 0x16 }));

    // Limits: 246 bytes are read, 247 are not even sent; 241 are written.
    Bytes pattern(241);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t(i * 7 + 1);
    TPbRequest rq = plc.request();
    rq.writeArea = area::kRam;
    rq.writeAddress = 0x100;
    rq.setWriteData(pattern);
    ASSERT_TRUE(plc.repeat([&] { return Write(rq); }, true));
    Bytes got = line.readRam(0x100, 246);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 241), pattern);
    rq = plc.request();
    rq.readArea = area::kRam;
    rq.readCount = 247;
    // An unchanged sent count proves that a 247-byte read is refused before anything reaches the
    // line.
    const uint64_t sent = line.port.sentCount();
    Bytes big(256);
    EXPECT_FALSE(Read(rq, big.data()));
    EXPECT_EQ(line.port.sentCount(), sent);

    // Single values: bits, bytes at even and odd addresses, words, longs.
    const TRamArea ram;
    // Starting from FF FF FF FF, the word gives 34 12 and the bytes give 56 and 78. Setting bit 0
    // makes 0x35, and clearing bit 4 of 0x12 makes 0x02.
    plc.writeLong(ram, 0x620 * 8, -1);
    EXPECT_EQ(line.readRam(0x20, 4), Bytes({ 0xFF, 0xFF, 0xFF, 0xFF }));
    plc.writeWord(ram, 0x620 * 8, 0x1234);
    plc.writeByte(ram, 0x622 * 8, 0x56);
    plc.writeByte(ram, 0x623 * 8, 0x78);
    plc.writeBit(ram, 0x620 * 8 + 0, 1);
    plc.writeBit(ram, 0x621 * 8 + 4, 0);
    EXPECT_EQ(line.readRam(0x20, 4), Bytes({ 0x35, 0x02, 0x56, 0x78 }));
    EXPECT_EQ(plc.status()[1], 0) << "stopped";
    // A bit value other than 0 or 1 is refused with this message.
    EXPECT_EQ(qx::test::errorOf([&] { plc.writeBit(ram, 0x620 * 8, 2); }), "Hodnota bitu do RAM mimo rozsah");

    // Scrambling with a known key: seed for time 65536 is 1.
    TScrambler key;
    uint8_t seed[4];
    key.seed(255, 65536, seed);
    rq = plc.request();
    rq.writeArea = area::kCommand;
    rq.setWriteData(seed);
    ASSERT_TRUE(plc.repeat([&] { return Write(rq); }, true));
    Bytes id(40, 0);
    const std::string name = "Kotelna / verze 7";
    std::copy(name.begin(), name.end(), id.begin());
    key.scramble(id);
    rq = plc.request();
    rq.writeArea = area::kDataFlash;
    rq.writeAddress = 0x7FC4;
    rq.setWriteData(id);
    ASSERT_TRUE(plc.repeat([&] { return Write(rq); }, true));
    std::string text;
    ASSERT_TRUE(plc.readProjectId(text));
    EXPECT_EQ(text, name);

    // The configuration examples: Delay 0 goes as 10, PBaddr 127 as 1, Comspeed 9 stays.
    ASSERT_TRUE(plc.writeConfig(TPlcConfig { 0, 9, 5, 127, 0 }));
    // The address written was 127, but the tool now answers at 1, the value the controller
    // actually took.
    EXPECT_EQ(line.settings.answerAddress, 1);
    TPlcConfig c;
    ASSERT_TRUE(plc.readConfig(c));
    EXPECT_EQ(c, (TPlcConfig { 10, 9, 5, 1, 0 }));

    EXPECT_EQ(line.sim.stop(), 0);
}

// Each fault, injected into every reply, fails the exchange after the three
// attempts; injected into the first replies only, it is recovered from.
TEST(SimLine, InjectedFaultsRecoverOrFail)
{
    const struct {
        const char* option;
        const char* limitForRecovery;
    } faults[] = {
        { "--drop", "2" }, { "--corrupt", "2" }, { "--wrong-length", "2" },
        { "--wrong-addressee", "2" }, { "--noise", "2" }, { "--late", "1" },
    };
    const TRamArea ram;
    for (const auto& f : faults) {
        SCOPED_TRACE(f.option);
        {
            // Faults stop after the limit, so a later attempt among the three succeeds. The write
            // runs with a 500 ms reply time-out and the read with 3000.
            Line line({ f.option, "1", "--seed", "3", "--fault-limit", f.limitForRecovery, "--late-ms", "2500" }, 500);
            line.plc.writeWord(ram, 0x630 * 8, 0x4321);
            line.settings.replyTimeoutMs = 3000;
            EXPECT_EQ(line.readRam(0x30, 2), Bytes({ 0x21, 0x43 }));
        }
        {
            // With no limit every reply is faulted, and late replies come 5000 ms after a 100 ms
            // time-out.
            Line line({ f.option, "1", "--seed", "3", "--late-ms", "5000" }, 100);
            EXPECT_EQ(qx::test::errorOf([&] { line.plc.writeWord(ram, 0x630 * 8, 0x4321); }), "Chyba komunikace");
            // Exactly three frames go out: the failing write uses up all its attempts, and nothing
            // else has been sent.
            EXPECT_EQ(line.port.sentCount(), 3u);
        }
    }
}

// Replies paced as a 2400-baud line fit the port's allowance of three
// character times per byte on top of the reply time-out.
TEST(SimLine, PacedLineAtLowSpeed)
{
    Line line({ "--baud", "2400" }, 100, 2400);
    // At 2400 baud a 246-byte reply takes far longer than the 100 ms reply time-out. It succeeds
    // only through the per-byte allowance. Fresh RAM reads as zeros.
    Bytes got = line.readRam(0, 246);
    EXPECT_EQ(got, Bytes(246, 0));
}

TEST(SimLine, CliAnswersThroughALink)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("plc");
    // --link makes the simulator publish its pseudo-terminal under a symbolic link at the given
    // path.
    SimProcess sim({ "--link", link, "--id", "CPU-16LX sim" });
    ASSERT_TRUE(std::filesystem::is_symlink(link.toStdString()));

    // Each call runs the command-line tool once and returns its exit code, standard output and
    // standard error.
    auto cli = [&](QStringList args) {
        QProcess p;
        p.start(QUORIX_CLI, QStringList { "plc", "--port", link, "--timeout", "2000" } + args);
        p.waitForFinished(60000);
        return std::tuple(p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString());
    };
    auto [status, out, err] = cli({ "id" });
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(out.substr(0, out.find('\n')), "CPU-16LX sim");
    // The line after the identification starts with "Projekt: ".
    EXPECT_EQ(out.rfind("Projekt: ", out.find('\n') + 1), out.find('\n') + 1);

    std::tie(status, out, err) = cli({ "set-config", "Loop=9", "Delay=0" });
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(out, "Konfigurace zapsána do PLC.\n");
    EXPECT_EQ(err, "warning: Delay 0 is sent as 10\n");
    std::tie(status, out, err) = cli({ "config" });
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(out, "Delay=10\nComspeed=38\nLoop=9\nPBaddr=1\nStartUp=0\n");

    std::tie(status, out, err) = cli({ "write", "--size", "8", "0x601", "0xAB" });
    EXPECT_EQ(status, 0) << err;
    // Loop=9, set above, shows up here as a 9000 µs period.
    EXPECT_EQ(out, "Stop  Perioda=9000us (Smyčka=0)\n");
    std::tie(status, out, err) = cli({ "write", "0x1100", "1" });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "Zápis wordu mimo RAM:1100\n");
    // Asking address 9, where nothing answers, with a short time-out makes the configuration read
    // fail.
    std::tie(status, out, err) = cli({ "--pbda", "9", "--timeout", "50", "config" });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "Konfiguraci PLC se nepodařilo načíst!\n");

    EXPECT_EQ(sim.stop(), 0);
    // symlink_status is used because exists on the link itself would follow it to the now-gone
    // pseudo-terminal.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link.toStdString())));

    std::tie(status, out, err) = cli({ "id" });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "COM init:Port " + link.toStdString() + " nelze vybrat.\n");
}
