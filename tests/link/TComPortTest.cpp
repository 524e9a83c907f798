// The port over the in-memory stream: what goes on the wire, which replies
// are taken, the messages of its failures and its lock.

#include "Cp1250.h"
#include "Error.h"
#include "TComPort.h"
#include "TLoopbackStream.h"
#include "TParmrkDecoder.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qx;
using Bytes = std::vector<uint8_t>;

namespace {

struct PortFixture : ::testing::Test {
    TLoopbackStream* stream = nullptr;
    std::unique_ptr<TComPort> port;

    void SetUp() override
    {
        auto s = std::make_unique<TLoopbackStream>();
        stream = s.get();
        port = std::make_unique<TComPort>(std::move(s));
        port->Open("/dev/ttyUSB0", 38400, false, 500, 2);
    }

    // Sends a fixed frame and lets `reply` (with line errors) be the answer.
    bool exchange(const Bytes& reply, unsigned lineErrors, TReply& out)
    {
        stream->setResponder([&](std::span<const uint8_t>, TLoopbackStream& s) { s.queueInput(reply, lineErrors); });
        const Bytes request = { 0, 0x01, 0x64, 0x49, 0, 0 };
        return port->Transfer(request, 50, &out);
    }
};

const Bytes kStatusReply = { 0x68, 0x0D, 0x0D, 0x68, 0x64, 0x01, 0x08, 0x00, 0x03, 0x00, 0x00,
                             0x07, 0x00, 0x00, 0x00, 0x88, 0x13, 0x12, 0x16 };

} // namespace

TEST_F(PortFixture, SendsFramedTelegramAndCounts)
{
    const Bytes request = { 0xAA, 0x01, 0x64, 0x49, 0xAA, 0xAA };
    EXPECT_TRUE(port->Transfer(request, 0, nullptr));
    ASSERT_EQ(stream->writes().size(), 1u);
    EXPECT_EQ(stream->writes()[0], Bytes({ 0x10, 0x01, 0x64, 0x49, 0xAE, 0x16 }));
    EXPECT_EQ(port->bytesWritten(), 6u);
    EXPECT_EQ(port->sentCount(), 1u);
    EXPECT_EQ(port->acceptedCount(), 0u);

    for (std::size_t n : { 0, 2, 5, 256 }) {
        EXPECT_EQ(test::errorOf([&] { port->Transfer(Bytes(n), 0, nullptr); }), "Invalid PBT length.") << n;
    }
    EXPECT_EQ(stream->writes().size(), 1u) << "a refused telegram went out";
    EXPECT_EQ(port->sentCount(), 1u);
}

TEST_F(PortFixture, TakesValidRepliesWhole)
{
    TReply r;
    ASSERT_TRUE(exchange(kStatusReply, 0, r));
    EXPECT_EQ(Bytes(r.bytes.begin(), r.bytes.begin() + long(r.length)), kStatusReply);
    EXPECT_EQ(port->bytesReceived(), kStatusReply.size());
    EXPECT_EQ(port->acceptedCount(), 1u);

    ASSERT_TRUE(exchange({ 0xE5 }, 0, r));
    EXPECT_EQ(r.length, 1u);
    ASSERT_TRUE(exchange({ 0x10, 0x64, 0x01, 0x00, 0x65, 0x16 }, 0, r));
    EXPECT_EQ(r.length, 6u);
}

TEST_F(PortFixture, RejectsBrokenReplies)
{
    auto with = [](std::size_t at, uint8_t v) {
        Bytes b = kStatusReply;
        b[at] = v;
        return b;
    };
    const std::pair<const char*, Bytes> cases[] = {
        { "nothing", {} },
        { "noise", { 0x00, 0x68 } },
        { "length bytes differ", with(2, 0x0E) },
        { "fourth byte not 68", with(3, 0x00) },
        { "end byte not 16", with(18, 0x15) },
        { "wrong checksum", with(17, 0x00) },
        { "cut short", Bytes(kStatusReply.begin(), kStatusReply.end() - 1) },
        { "fixed frame cut short", { 0x10, 0x64, 0x01 } },
    };
    for (const auto& [what, reply] : cases) {
        TReply r;
        EXPECT_FALSE(exchange(reply, 0, r)) << what;
    }
    EXPECT_EQ(port->acceptedCount(), 0u);
}

// The length byte bounds the read: a reply claiming more than 249 bytes is
// refused after its four header bytes, before any of its body is read.
TEST_F(PortFixture, RefusesOversizedLengthBeforeReadingBody)
{
    Bytes reply = { 0x68, 0xFF, 0xFF, 0x68 };
    reply.resize(4 + 300, 0x41);
    TReply r;
    EXPECT_FALSE(exchange(reply, 0, r));
    EXPECT_EQ(port->bytesReceived(), 4u);
    EXPECT_EQ(stream->pendingInput(), 300u);
}

TEST_F(PortFixture, LineErrorSpoilsAnOtherwiseValidReply)
{
    TReply r;
    EXPECT_FALSE(exchange(kStatusReply, kLineParity, r));
    EXPECT_FALSE(exchange({ 0xE5 }, kLineFraming, r));
    EXPECT_TRUE(exchange(kStatusReply, 0, r)) << "an earlier error leaked into this exchange";
}

TEST_F(PortFixture, InputLeftFromAnEarlierExchangeIsNoReply)
{
    stream->queueInput(Bytes { 0xE5 });
    stream->setResponder(nullptr);
    TReply r;
    EXPECT_FALSE(port->Transfer(Bytes { 0, 1, 0x64, 0x49, 0, 0 }, 10, &r));
}

TEST_F(PortFixture, DeviceFailuresRaiseTheirMessages)
{
    TReply r;
    stream->failRead = true;
    try {
        exchange(kStatusReply, 0, r);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "ReadFile failed.");
    }
    stream->failRead = false;
    stream->failWrite = true;
    try {
        exchange(kStatusReply, 0, r);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "WriteFile failed.");
    }
    stream->failWrite = false;
    EXPECT_TRUE(exchange(kStatusReply, 0, r)) << "the lock was kept after an error";
}

TEST(ComPort, OpenAndResetMessagesNameThePort)
{
    const std::pair<TStreamStatus, std::string> open[] = {
        { TStreamStatus::OpenFailed, "Port /dev/ttyUSB0 nelze vybrat." },
        { TStreamStatus::BuffersFailed, "Nelze alokovat buffery pro /dev/ttyUSB0." },
        { TStreamStatus::GetStateFailed, std::string("Nelze získat nastavení portu /dev/ttyUSB0."_w) },
        { TStreamStatus::SetStateFailed, "Nelze nastavit parametry." },
        { TStreamStatus::LineErrorsFailed, std::string("Nelze nastavit masku událostí pro /dev/ttyUSB0."_w) },
    };
    for (const auto& [status, message] : open) {
        auto s = std::make_unique<TLoopbackStream>();
        s->failOpen = status;
        TComPort port(std::move(s));
        try {
            port.Open("/dev/ttyUSB0", 9600, false, 500, 0);
            ADD_FAILURE() << message;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), message);
        }
        EXPECT_FALSE(port.isOpen());
    }
    const std::pair<TStreamStatus, std::string> reset[] = {
        { TStreamStatus::GetStateFailed, "GetCommState failed." },
        { TStreamStatus::SetStateFailed, "SetCommState failed." },
        { TStreamStatus::LineErrorsFailed, std::string("Nelze resetovat masku událostí."_w) },
    };
    for (const auto& [status, message] : reset) {
        auto s = std::make_unique<TLoopbackStream>();
        s->failReset = status;
        TComPort port(std::move(s));
        port.Open("COM1", 9600, false, 500, 0);
        try {
            port.Reset();
            ADD_FAILURE() << message;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

TEST(ComPort, CharacterTimeAndTimeouts)
{
    const struct {
        int baud;
        bool parity;
        int t;
    } cases[] = { { 2400, false, 4 }, { 2400, true, 4 }, { 1200, false, 8 }, { 1200, true, 9 },
                  { 9600, false, 1 }, { 4800, true, 2 }, { 19200, false, 1 }, { 38400, true, 1 } };
    for (auto c : cases)
        EXPECT_EQ(TComPort::characterTime(c.baud, c.parity), c.t) << c.baud << " " << c.parity;

    TComPort port(std::make_unique<TLoopbackStream>());
    port.Open("COM2", 2400, false, 700, 0);
    auto t = port.timeouts();
    EXPECT_EQ(t.readMultiplier, 12);
    EXPECT_EQ(t.readConstant, 700);
    EXPECT_EQ(t.writeMultiplier, 8);
    EXPECT_EQ(t.writeConstant, 500);
}

// Two threads exchanging through one port each get their own replies.
TEST(ComPort, LockKeepsEachExchangeWhole)
{
    auto s = std::make_unique<TLoopbackStream>();
    s->setResponder([](std::span<const uint8_t> w, TLoopbackStream& st) {
        Bytes reply = { 0, w[2], w[1], w[3], 0, 0 }; // fixed frame echoing the request's FC
        fdl::frameTelegram(reply);
        std::this_thread::yield();
        st.queueInput(reply);
    });
    TComPort port(std::move(s));
    port.Open("COM1", 38400, false, 500, 0);
    auto worker = [&port](uint8_t fc, int& mismatches) {
        for (int i = 0; i < 300; ++i) {
            TReply r;
            const Bytes request = { 0, 1, 100, fc, 0, 0 };
            const bool ok = port.Transfer(request, 10, &r);
            if (!ok || r.bytes[3] != fc)
                ++mismatches;
        }
    };
    int a = 0, b = 0;
    std::thread ta(worker, uint8_t(0x11), std::ref(a)), tb(worker, uint8_t(0x22), std::ref(b));
    ta.join();
    tb.join();
    EXPECT_EQ(a + b, 0);
    EXPECT_EQ(port.acceptedCount(), 600u);
}

// Marked line errors in terminal input: FF FF is a data FF, FF 00 X an
// errored X; the marks may be split between reads.
TEST(ParmrkDecoder, UnmarksDataAndFlagsErrors)
{
    const struct {
        const char* what;
        std::vector<Bytes> reads;
        Bytes data;
        bool marked;
    } cases[] = {
        { "plain", { { 0x68, 0x03, 0x16 } }, { 0x68, 0x03, 0x16 }, false },
        { "data FF", { { 0x01, 0xFF, 0xFF, 0x02 } }, { 0x01, 0xFF, 0x02 }, false },
        { "data FF split", { { 0x01, 0xFF }, { 0xFF, 0x02 } }, { 0x01, 0xFF, 0x02 }, false },
        { "parity error", { { 0x10, 0xFF, 0x00, 0x64, 0x16 } }, { 0x10, 0x64, 0x16 }, true },
        { "error split", { { 0x10, 0xFF }, { 0x00 }, { 0x64 } }, { 0x10, 0x64 }, true },
        { "break", { { 0xFF, 0x00, 0x00 } }, { 0x00 }, true },
    };
    for (const auto& c : cases) {
        TParmrkDecoder d;
        Bytes out;
        for (const Bytes& r : c.reads)
            d.feed(r.data(), r.size(), out);
        EXPECT_EQ(out, c.data) << c.what;
        EXPECT_EQ(d.takeMarked(), c.marked) << c.what;
        EXPECT_FALSE(d.takeMarked()) << c.what;
    }
}

// A thread that gives the lock back and asks again at once does not get it
// before a thread that was already waiting.
TEST(Signal, WaitersAreServedInTurn)
{
    TSignal signal;
    ASSERT_TRUE(signal.wait());
    ASSERT_TRUE(signal.wait()) << "the owner may take it again";
    std::atomic<bool> got { false }, letGo { false };
    std::thread other([&] {
        signal.wait();
        got = true;
        while (!letGo)
            std::this_thread::yield();
        signal.release();
    });
    while (signal.waiting() == 0)
        std::this_thread::yield();
    signal.release();
    EXPECT_FALSE(got) << "still held once";
    signal.release();
    EXPECT_FALSE(signal.wait(0)) << "the waiting thread's turn comes first";
    letGo = true;
    EXPECT_TRUE(signal.wait());
    EXPECT_TRUE(got);
    signal.release();
    other.join();
    EXPECT_EQ(signal.waiting(), 0);
    EXPECT_TRUE(signal.wait(0)) << "an abandoned turn does not block the lock";
    signal.release();
}

TEST_F(PortFixture, SettleDropsWhatArrivesLate)
{
    stream->queueInput(Bytes { 0xE5, 0x68, 0x03 }, kLineParity);
    EXPECT_EQ(port->Settle(5, 100), 3u);
    EXPECT_EQ(stream->pendingInput(), 0u);
    TReply r;
    EXPECT_TRUE(exchange(Bytes { 0xE5 }, 0, r)) << "the line error went with the dropped bytes";
}
