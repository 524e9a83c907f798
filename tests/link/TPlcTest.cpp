// The controller services over a scripted line: repetition, port resets,
// addresses and the messages of failure.

#include "Error.h"
#include "TLoopbackStream.h"
#include "TPlc.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <deque>

using namespace qx;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes dataReply(const Bytes& data)
{
    Bytes r = { 0, 0, 0, 0, 100, 1, 0x08 };
    r.insert(r.end(), data.begin(), data.end());
    r.push_back(0);
    r.push_back(0);
    fdl::frameTelegram(r);
    return r;
}

// Answers each request with the next scripted reply (nothing when empty).
struct PlcFixture : ::testing::Test {
    TLoopbackStream* stream = nullptr;
    std::unique_ptr<TComPort> port;
    std::deque<Bytes> replies;
    TPlcSettings settings;
    std::unique_ptr<TPlc> plc;

    void SetUp() override
    {
        auto s = std::make_unique<TLoopbackStream>();
        stream = s.get();
        port = std::make_unique<TComPort>(std::move(s));
        port->Open("COM1", 38400, false, 500, 0);
        stream->setResponder([this](std::span<const uint8_t>, TLoopbackStream& st) {
            if (replies.empty())
                return;
            st.queueInput(replies.front());
            replies.pop_front();
        });
        plc = std::make_unique<TPlc>(*port, settings);
    }
};

const Bytes kStatus = { 0, 3, 0, 0, 7, 0, 0, 0, 0x88, 0x13 };

} // namespace

TEST_F(PlcFixture, ValueWriteRetriesWithPortResetsThenGivesUp)
{
    const TRamArea ram;
    replies = { {}, { 0xE5 }, dataReply(kStatus) }; // nothing, a wrong kind of reply, the status
    plc->writeWord(ram, 0x602 * 8, 0x1234);
    EXPECT_EQ(stream->writes().size(), 3u);
    EXPECT_EQ(stream->resets(), 2);
    EXPECT_EQ(plc->status(), (TStatusBlock { 0, 3, 0, 0, 7, 0, 0, 0, 0x88, 0x13 }));
    EXPECT_EQ(stream->writes()[0], stream->writes()[2]) << "a retry sends the same telegram";

    replies.clear();
    EXPECT_EQ(qx::test::errorOf([&] { plc->writeBit(ram, 0x600 * 8, 1); }), "Chyba komunikace");
    EXPECT_EQ(stream->writes().size(), 6u);
    EXPECT_EQ(stream->resets(), 5);

    const std::size_t sent = stream->writes().size();
    EXPECT_EQ(qx::test::errorOf([&] { plc->writeBit(ram, 0x600 * 8, 2); }), "Hodnota bitu do RAM mimo rozsah");
    EXPECT_EQ(stream->writes().size(), sent);
}

TEST_F(PlcFixture, ByteWriteAtOddAddressIsOneDoubleWriteRead)
{
    replies = { dataReply(kStatus) };
    plc->writeByte(TRamArea {}, 0x601 * 8, 0xAB);
    ASSERT_EQ(stream->writes().size(), 1u);
    EXPECT_EQ(stream->writes()[0], Bytes({ 0x68, 0x14, 0x14, 0x68, 0x01, 0x64, 0x6C, 0x0D, 0x08, 0x04, 0x00, 0x0A, 0x10,
                                           0x00, 0x00, 0x02, 0xFF, 0x00, 0x11, 0x00, 0x00, 0x02, 0x00, 0xAB, 0xC3, 0x16 }));
}

TEST_F(PlcFixture, TimeoutComesFromTheConfigurationHeld)
{
    EXPECT_EQ(plc->replyTimeout(), 20u);
    settings.config.Delay = 30;
    settings.config.Loop = 100;
    EXPECT_EQ(plc->replyTimeout(2000), 2230u);
    settings.replyTimeoutMs = 700;
    EXPECT_EQ(plc->replyTimeout(), 700u);
}

TEST_F(PlcFixture, ReadsSettingsAndFailsAsAWhole)
{
    plc->clock = [] { return std::time_t(65536); }; // key 1
    // Project identification "AB" scrambled the controller's way along key 1.
    TScrambler controllerKey;
    controllerKey.setKey(1);
    Bytes projectId(40, 0);
    projectId[0] = 'A';
    projectId[1] = 'B';
    controllerKey.unscramble(projectId);
    Bytes idText(64, 0);
    std::string name = "CPU-16LX v2";
    std::copy(name.begin(), name.end(), idText.begin());
    replies = { dataReply(projectId), dataReply(idText), dataReply({ 20, 19, 7, 5, 100, 0, 0, 0 }) };

    TControllerSettings s = plc->readSettings();
    EXPECT_EQ(s.projectId, "AB");
    EXPECT_EQ(s.idText, "CPU-16LX v2");
    EXPECT_EQ(s.config, (TPlcConfig { 20, 19, 7, 5, 100 }));
    EXPECT_EQ(settings.answerAddress, 5);
    EXPECT_EQ(settings.config.Loop, 7);
    // The identification read: seed of command 255 written to area 8, 40 bytes of area 11 at 0x7FC4.
    EXPECT_EQ(stream->writes()[0], Bytes({ 0x68, 0x10, 0x10, 0x68, 0x01, 0x64, 0x6C, 0x0D, 0x0B, 0xC4, 0x7F, 0x28, 0x08,
                                           0x00, 0x00, 0x04, 0x11, 0x07, 0x59, 0x48, 0x19, 0x16 }));

    // While the worker runs, the project's own identification stands in.
    replies = { dataReply(idText), dataReply({ 20, 19, 7, 5, 100, 0, 0, 0 }) };
    const std::string own(50, 'x');
    EXPECT_EQ(plc->readSettings(&own).projectId, std::string(39, 'x'));

    replies = { dataReply(projectId) }; // then silence
    const std::size_t before = stream->writes().size();
    EXPECT_EQ(qx::test::errorOf([&] { plc->readSettings(); }), std::string("Konfiguraci PLC se nepodařilo načíst!"_w));
    EXPECT_EQ(stream->writes().size() - before, 4u) << "identification once, then three attempts of the text";
    EXPECT_EQ(stream->resets(), 0) << "settings reads do not reset the port";
}

TEST_F(PlcFixture, UnprogrammedAreasReadAsNoText)
{
    plc->clock = [] { return std::time_t(65536); }; // key 1
    TScrambler controllerKey;
    controllerKey.setKey(1);
    Bytes erasedId(40, 0xFF); // erased flash, as it arrives scrambled
    controllerKey.unscramble(erasedId);
    Bytes almostErased(40, 0xFF);
    almostErased[39] = 'Z'; // one programmed byte makes it a text
    controllerKey.unscramble(almostErased);
    replies = { dataReply(erasedId), dataReply(Bytes(64, 0xFF)), dataReply(almostErased) };

    std::string projectId = "old", idText = "old";
    ASSERT_TRUE(plc->readProjectId(projectId));
    ASSERT_TRUE(plc->readIdText(idText));
    EXPECT_EQ(projectId, "");
    EXPECT_EQ(idText, "");
    EXPECT_EQ(TPlc::shownProjectId(projectId), std::string("(žádný projekt)"_w));
    EXPECT_EQ(TPlc::shownProjectId("AB"), "AB");

    ASSERT_TRUE(plc->readProjectId(projectId));
    EXPECT_EQ(projectId, std::string(39, '\xFF') + "Z");
}

TEST_F(PlcFixture, ConfigurationGoesToTheOldAddressAndMovesIt)
{
    settings.answerAddress = 3;
    replies = { { 0xE5 } };
    ASSERT_TRUE(plc->writeConfig(TPlcConfig { 0, 38, 5, 127, 0 }));
    const Bytes& t = stream->writes()[0];
    EXPECT_EQ(t[4], 3) << "addressed to where the controller answers now";
    EXPECT_EQ(Bytes(t.begin() + 12, t.begin() + 20), Bytes({ 0x0A, 0x26, 0x05, 0x01, 0x00, 0x00, 0x12, 0x41 }));
    EXPECT_EQ(settings.answerAddress, 1);
    EXPECT_EQ(settings.config.Delay, 10);

    replies = {};
    EXPECT_FALSE(plc->writeConfig(TPlcConfig { 10, 38, 5, 9, 0 }));
    EXPECT_EQ(settings.answerAddress, 1) << "an unconfirmed write moves nothing";
}
