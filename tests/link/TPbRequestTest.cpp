// The four services: their telegrams on the wire, their limits and the
// replies they take.

#include "TLoopbackStream.h"
#include "TPbRequest.h"

#include <gtest/gtest.h>

using namespace qx;
using Bytes = std::vector<uint8_t>;

namespace {

struct Services : ::testing::Test {
    TLoopbackStream* stream = nullptr;
    std::unique_ptr<TComPort> port;
    Bytes reply;
    TPbRequest rq;

    void SetUp() override
    {
        auto s = std::make_unique<TLoopbackStream>();
        stream = s.get();
        port = std::make_unique<TComPort>(std::move(s));
        port->Open("COM1", 38400, false, 500, 0);
        stream->setResponder([this](std::span<const uint8_t>, TLoopbackStream& st) { st.queueInput(reply); });
        rq.port = port.get();
        rq.DA = 1;
        rq.SA = 100;
        rq.timeout = 50;
    }

    const Bytes& sent() const { return stream->writes().back(); }

    // A data reply to SA 100 from station 1 carrying `data`.
    static Bytes dataReply(const Bytes& data, uint8_t da = 100, uint8_t fc = 0x08)
    {
        Bytes r = { 0, 0, 0, 0, da, 1, fc };
        r.insert(r.end(), data.begin(), data.end());
        r.push_back(0);
        r.push_back(0);
        fdl::frameTelegram(r);
        return r;
    }
};

} // namespace

TEST_F(Services, TelegramsOnTheWire)
{
    // Read of the status block.
    rq.readArea = 8;
    rq.readAddress = 4;
    rq.readCount = 10;
    reply = dataReply({ 0, 3, 0, 0, 7, 0, 0, 0, 0x88, 0x13 });
    uint8_t out[246] {};
    ASSERT_TRUE(Read(rq, out));
    EXPECT_EQ(sent(), Bytes({ 0x68, 0x08, 0x08, 0x68, 0x01, 0x64, 0x6C, 0x0B, 0x08, 0x04, 0x00, 0x0A, 0xF2, 0x16 }));
    EXPECT_EQ(Bytes(out, out + 10), Bytes({ 0, 3, 0, 0, 7, 0, 0, 0, 0x88, 0x13 }));

    // Write of a configuration block.
    rq.writeArea = 12;
    rq.writeAddress = 0;
    rq.setWriteData(Bytes { 0x0A, 0x26, 0x05, 0x01, 0x00, 0x00, 0x12, 0x41 });
    reply = { 0xE5 };
    ASSERT_TRUE(Write(rq));
    EXPECT_EQ(sent(), Bytes({ 0x68, 0x10, 0x10, 0x68, 0x01, 0x64, 0x63, 0x0C, 0x0C, 0x00, 0x00, 0x08, 0x0A,
                              0x26, 0x05, 0x01, 0x00, 0x00, 0x12, 0x41, 0x71, 0x16 }));

    // WriteRead: word 0x1234 into RAM offset 2, status block read back.
    rq.writeArea = 9;
    rq.writeAddress = 2;
    rq.setWriteData(Bytes { 0x34, 0x12 });
    reply = dataReply(Bytes(10, 0));
    ASSERT_TRUE(WriteRead(rq, out));
    EXPECT_EQ(sent(), Bytes({ 0x68, 0x0E, 0x0E, 0x68, 0x01, 0x64, 0x6C, 0x0D, 0x08, 0x04, 0x00, 0x0A, 0x09, 0x02,
                              0x00, 0x02, 0x34, 0x12, 0x47, 0x16 }));

    // DoubleWriteRead: byte 0xAB into the high byte of RAM word 0.
    rq.writeArea = 16;
    rq.writeAddress = 0;
    rq.setWriteData(Bytes { 0xFF, 0x00 });
    ASSERT_TRUE(DoubleWriteRead(rq, out, TWritePart { 17, 0, { 0x00, 0xAB } }));
    EXPECT_EQ(sent(), Bytes({ 0x68, 0x14, 0x14, 0x68, 0x01, 0x64, 0x6C, 0x0D, 0x08, 0x04, 0x00, 0x0A, 0x10,
                              0x00, 0x00, 0x02, 0xFF, 0x00, 0x11, 0x00, 0x00, 0x02, 0x00, 0xAB, 0xC3, 0x16 }));
}

TEST_F(Services, LimitsRefuseWithoutSending)
{
    uint8_t out[256] {};
    const Bytes big(241, 0x5A);
    struct Case {
        const char* what;
        int readCount, writeCount, second;
        bool (*call)(TPbRequest&, uint8_t*, int);
        bool sent;
    };
    auto read = [](TPbRequest& r, uint8_t* o, int) { return Read(r, o); };
    auto write = [](TPbRequest& r, uint8_t*, int) { return Write(r); };
    auto writeRead = [](TPbRequest& r, uint8_t* o, int) { return WriteRead(r, o); };
    auto dwr = [](TPbRequest& r, uint8_t* o, int m) { return DoubleWriteRead(r, o, TWritePart { 17, 0, Bytes(std::size_t(m), 0) }); };
    const Case cases[] = {
        { "read 246", 246, 0, 0, read, true },
        { "read 247", 247, 0, 0, read, false },
        { "write 241", 0, 241, 0, write, true },
        { "write-read, write 237", 10, 237, 0, writeRead, true },
        { "write-read, write 238", 10, 238, 0, writeRead, false },
        { "write-read, read 247", 247, 2, 0, writeRead, false },
        { "double, 231 + 2", 10, 231, 2, dwr, true },
        { "double, 232 + 2", 10, 232, 2, dwr, false },
    };
    for (const Case& c : cases) {
        const std::size_t before = stream->writes().size();
        rq.readCount = uint8_t(c.readCount);
        rq.setWriteData(std::span(big.data(), std::size_t(c.writeCount)));
        rq.writeCount = uint8_t(c.writeCount);
        rq.timeout = 0;
        EXPECT_EQ(c.call(rq, out, c.second), c.sent) << c.what;
        EXPECT_EQ(stream->writes().size() - before, c.sent ? 1u : 0u) << c.what;
        if (c.sent) {
            EXPECT_LE(sent().size(), 255u) << c.what;
        }
    }
    EXPECT_EQ(stream->writes()[0].size(), 14u);
}

TEST_F(Services, RepliesThatDoNotMatchFail)
{
    uint8_t out[246] {};
    rq.readArea = 14;
    rq.readCount = 4;
    const Bytes data = { 'D', 'r', 'a', 'v' };
    const struct {
        const char* what;
        Bytes reply;
        uint8_t sa;
        bool ok;
    } cases[] = {
        { "matching", dataReply(data), 100, true },
        { "to another station", dataReply(data, 101), 100, false },
        { "to another station, our SA 126", dataReply(data, 101), 126, true },
        { "wrong FC", dataReply(data, 100, 0x09), 100, false },
        { "one byte short", dataReply({ 'D', 'r', 'a' }), 100, false },
        { "one byte long", dataReply({ 'D', 'r', 'a', 'v', 'i' }), 100, false },
        { "acknowledgement", { 0xE5 }, 100, false },
        { "refusal", { 0x10, 0x64, 0x01, 0x01, 0x66, 0x16 }, 100, false },
    };
    for (const auto& c : cases) {
        reply = c.reply;
        rq.SA = c.sa;
        EXPECT_EQ(Read(rq, out), c.ok) << c.what;
    }

    rq.SA = 100;
    rq.writeArea = 13;
    rq.setWriteData(Bytes { 1, 2 });
    reply = dataReply({});
    EXPECT_FALSE(Write(rq)) << "a write takes only the acknowledgement";
    reply = { 0xE5 };
    EXPECT_TRUE(Write(rq));
}

TEST_F(Services, NoTimeoutSendsAndReadsNothing)
{
    reply = { 0xE5 };
    rq.timeout = 0;
    rq.readArea = 8;
    rq.readCount = 10;
    uint8_t out[10] {};
    EXPECT_TRUE(Read(rq, out));
    EXPECT_EQ(stream->pendingInput(), 1u);
    EXPECT_EQ(port->acceptedCount(), 0u);
}
