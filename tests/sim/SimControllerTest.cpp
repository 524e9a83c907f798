// The simulated controller in-process: the tool's services over an
// in-memory line whose far end is the controller's frame receiver.

#include "Error.h"
#include "TFrameReceiver.h"
#include "TLoopbackStream.h"
#include "TPlc.h"
#include "TSimController.h"

#include <gtest/gtest.h>

using namespace qx;
using namespace qx::sim;
using Bytes = std::vector<uint8_t>;

namespace {

// Puts four zero bytes in front of the body and two after it, then leaves it to fdl::frameTelegram
// to fill them in. Tests can then write just the addressed part of a variable-length telegram.
Bytes frame(Bytes body)
{
    body.insert(body.begin(), 4, 0);
    body.push_back(0);
    body.push_back(0);
    fdl::frameTelegram(body);
    return body;
}

// The TPlc talks to an in-memory stream whose responder passes each written chunk through the
// frame receiver into the simulated controller. Every reply is queued as stream input, so the
// port's next read finds it. Time is whatever now says.
struct Controller : ::testing::Test {
    // The 1 is the address that address() reports until a configuration write moves it, as
    // ConfigurationMovesItsAddress shows.
    TSimController sim { 1 };
    TFrameReceiver receiver;
    TLoopbackStream* stream = nullptr;
    std::unique_ptr<TComPort> port;
    TPlcSettings settings;
    std::unique_ptr<TPlc> plc;
    int64_t now = 1000;

    void SetUp() override
    {
        // The simulator's millisecond clock reads now, so a test makes time pass by adding to it,
        // for example now += 52.
        sim.msClock = [this] { return now; };
        auto s = std::make_unique<TLoopbackStream>();
        // The raw pointer is taken before ownership moves into the port, which keeps the stream
        // alive for the fixture's lifetime.
        stream = s.get();
        port = std::make_unique<TComPort>(std::move(s));
        port->Open("sim", 38400, false, 500, 0);
        // A write can hold several frames or only part of one. Bytes the receiver cannot complete
        // yet stay pending for the next write. A frame that handle answers with nothing queues no
        // input, and the port then times out.
        stream->setResponder([this](std::span<const uint8_t> w, TLoopbackStream& st) {
            std::vector<Bytes> frames;
            receiver.feed(w.data(), w.size(), frames);
            for (const Bytes& f : frames)
                if (auto reply = sim.handle(f))
                    st.queueInput(*reply);
        });
        plc = std::make_unique<TPlc>(*port, settings);
        // A fixed controller clock makes the seeds that command derives from it repeatable.
        plc->clock = [] { return std::time_t(65536 + 4321); };
    }

    // Issues command c the way the worker does: the seeded value to area 8.
    void command(uint8_t c, TScrambler& key)
    {
        uint8_t seed[4];
        // The seed depends on both the command code and the clock. Seeding also moves key along,
        // so the simulator must see every command to stay in step.
        key.seed(c, plc->clock(), seed);
        TPbRequest rq = plc->request();
        rq.writeArea = area::kCommand;
        rq.setWriteData(seed);
        // A fatal assertion inside a helper ends only the helper; the test goes on after a failed
        // command.
        ASSERT_TRUE(Write(rq)) << int(c);
    }

    // This uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns
    // a value.
    Bytes read(uint8_t areaCode, uint16_t address, uint8_t count)
    {
        TPbRequest rq = plc->request();
        rq.readArea = areaCode;
        rq.readAddress = address;
        rq.readCount = count;
        Bytes out(count);
        EXPECT_TRUE(Read(rq, out.data())) << int(areaCode);
        return out;
    }

    // Returns the outcome instead of asserting, so each caller decides whether a failure is fatal.
    bool write(uint8_t areaCode, uint16_t address, const Bytes& data)
    {
        TPbRequest rq = plc->request();
        rq.writeArea = areaCode;
        rq.writeAddress = address;
        rq.setWriteData(data);
        return Write(rq);
    }
};

} // namespace

TEST(FrameReceiver, HuntsForFramesInTheByteStream)
{
    const Bytes a = frame({ 0x01, 0x64, 0x6C, 0x0B, 0x0E, 0x00, 0x00, 0x40 });
    // b is a fixed-length short frame with no length field, unlike a.
    const Bytes b = { 0x10, 0x01, 0x64, 0x49, 0xAE, 0x16 };
    Bytes spoiled = a;
    // Flips a bit inside a's body, so its checksum no longer matches and the receiver must resync
    // on b.
    spoiled[8] ^= 0x01;
    const struct {
        const char* what;
        std::vector<Bytes> reads;
        std::vector<Bytes> frames;
        std::size_t pending;
    } cases[] = {
        { "two frames in one read", { [&] { Bytes x = a; x.insert(x.end(), b.begin(), b.end()); return x; }() }, { a, b }, 0 },
        { "split anywhere", { Bytes(a.begin(), a.begin() + 3), Bytes(a.begin() + 3, a.end() - 1), Bytes(a.end() - 1, a.end()) }, { a }, 0 },
        { "noise before", { Bytes { 0x00, 0x55, 0xFF }, a }, { a }, 0 },
        { "bad checksum, then a good frame", { spoiled, b }, { b }, 0 },
        { "partial", { Bytes(a.begin(), a.begin() + 6) }, {}, 6 },
    };
    // Each case gets a fresh receiver, so pending bytes from one case cannot leak into the next.
    for (const auto& c : cases) {
        TFrameReceiver r;
        std::vector<Bytes> got;
        for (const Bytes& read : c.reads)
            r.feed(read.data(), read.size(), got);
        EXPECT_EQ(got, c.frames) << c.what;
        EXPECT_EQ(r.pending(), c.pending) << c.what;
    }
    TFrameReceiver r;
    std::vector<Bytes> got;
    // Five bytes of a are held as pending. idle() discards them, so b is found on its own instead
    // of being glued to a's stale start.
    r.feed(a.data(), 5, got);
    r.idle();
    r.feed(b.data(), b.size(), got);
    EXPECT_EQ(got, std::vector<Bytes> { b }) << "a pause drops the partial frame";
}

TEST_F(Controller, AnswersTheSettingsReads)
{
    TControllerSettings s = plc->readSettings();
    EXPECT_EQ(s.idText, TSimController::defaultIdText());
    EXPECT_EQ(s.config, TPlcConfig());
    EXPECT_EQ(s.projectId, "") << "erased flash holds no project";

    // Changes only what later identification reads return; the configuration is untouched.
    sim.setIdText("CPU X");
    std::string text;
    ASSERT_TRUE(plc->readIdText(text));
    EXPECT_EQ(text, "CPU X");
}

TEST_F(Controller, ConfigurationMovesItsAddress)
{
    // The fields appear to run Delay, Comspeed, Loop, PBaddr, StartUp. Delay 25 becomes the reply
    // delay, PBaddr 7 the new address, and the tool's answerAddress follows it.
    ASSERT_TRUE(plc->writeConfig(TPlcConfig { 25, 19, 9, 7, 100 }));
    EXPECT_EQ(sim.address(), 7);
    EXPECT_EQ(sim.replyDelayMs(), 25);
    EXPECT_EQ(settings.answerAddress, 7);
    TPlcConfig c;
    ASSERT_TRUE(plc->readConfig(c));
    EXPECT_EQ(c, (TPlcConfig { 25, 19, 9, 7, 100 }));

    settings.answerAddress = 1; // the old address: nobody answers there now
    EXPECT_FALSE(plc->readConfig(c));
    // Nothing was queued: the simulator ignores a request for an address it no longer has.
    EXPECT_EQ(stream->pendingInput(), 0u);
}

TEST_F(Controller, RefusesWhatItCannotServe)
{
    auto block = TPlcConfig { 10, 38, 5, 9, 0 }.encode();
    // Flipping one bit of the encoded block spoils its checksum.
    block[6] ^= 1;
    const struct {
        const char* what;
        Bytes request;
    } refused[] = {
        { "configuration with a wrong checksum", [&] { Bytes b = { 0x01, 0x64, 0x63, 0x0C, 12, 0, 0, 8 }; b.insert(b.end(), block.begin(), block.end()); return frame(b); }() },
        { "write to the identification text", frame({ 0x01, 0x64, 0x63, 0x0C, 14, 0, 0, 1, 'x' }) },
        { "unknown area", frame({ 0x01, 0x64, 0x6C, 0x0B, 15, 0, 0, 1 }) },
        { "read past the control block", frame({ 0x01, 0x64, 0x6C, 0x0B, 13, 95, 0, 2 }) },
        { "data flash above 0x7FFF", frame({ 0x01, 0x64, 0x6C, 0x0B, 11, 0x00, 0x80, 2 }) },
        { "count disagrees with the data", frame({ 0x01, 0x64, 0x63, 0x0C, 13, 0, 0, 3, 1, 2 }) },
        { "unknown service", frame({ 0x01, 0x64, 0x6C, 0x0E, 13, 0, 0, 1 }) },
        { "read with send-data", frame({ 0x01, 0x64, 0x63, 0x0B, 13, 0, 0, 1 }) },
    };
    for (const auto& c : refused) {
        auto reply = sim.handle(c.request);
        ASSERT_TRUE(reply) << c.what;
        // Every refusal is the same six-byte short frame. The positive answer checked below
        // differs from it in the fourth byte and in the checksum.
        EXPECT_EQ(*reply, Bytes({ 0x10, 0x64, 0x01, 0x01, 0x66, 0x16 })) << c.what;
    }
    // The address is still 1, which proves the spoiled configuration was not applied.
    EXPECT_EQ(sim.address(), 1);
    EXPECT_FALSE(sim.handle(frame({ 0x02, 0x64, 0x6C, 0x0B, 14, 0, 0, 1 }))) << "another station's request";
    // The same fixed status frame used in the receiver test gets the positive answer.
    EXPECT_EQ(*sim.handle(Bytes { 0x10, 0x01, 0x64, 0x49, 0xAE, 0x16 }), Bytes({ 0x10, 0x64, 0x01, 0x00, 0x65, 0x16 }));
}

TEST_F(Controller, FlashTransfersRoundTripThroughTheKey)
{
    TScrambler key;
    command(10, key); // erase code flash
    command(9, key);  // erase data flash
    // After two commands both sides hold the same key. If one side skipped a step, every later
    // scrambled transfer would decode wrongly.
    EXPECT_EQ(sim.key(), key.key());

    // The project identification, scrambled by the tool, lands plain in data flash.
    Bytes id(40, 0);
    const std::string name = "Linka 3 / balicka";
    std::copy(name.begin(), name.end(), id.begin());
    Bytes sent = id;
    key.scramble(sent);
    // Scrambled bytes equal to the plain ones would let the round trip pass without testing
    // anything.
    ASSERT_NE(sent, id);
    ASSERT_TRUE(write(area::kDataFlash, 0x7FC4, sent));
    EXPECT_EQ(Bytes(sim.dataFlash().begin() + 0x7FC4, sim.dataFlash().begin() + 0x7FC4 + 40), id);
    EXPECT_EQ(sim.key(), key.key()) << "both sides moved along the same sequence";

    std::string text;
    ASSERT_TRUE(plc->readProjectId(text));
    EXPECT_EQ(text, name);

    // Code flash takes words past the first key too, and flash only clears bits.
    Bytes code = { 0x12, 0x34, 0x56, 0x78 };
    Bytes scrambledCode = code;
    key.scramble(scrambledCode);
    ASSERT_TRUE(write(area::kCodeFlash, 0x0002, scrambledCode));
    EXPECT_EQ(Bytes(sim.codeFlash().begin() + 2, sim.codeFlash().begin() + 6), code);
    // Flash can only clear bits, so the write lands as an AND. 0x34 & 0x0F gives 0x04 at offset 3,
    // and 0x12 & 0xFF leaves 0x12 at offset 2.
    Bytes again = { 0xFF, 0x0F, 0xFF, 0xFF };
    key.scramble(again);
    ASSERT_TRUE(write(area::kCodeFlash, 0x0002, again));
    EXPECT_EQ(sim.codeFlash()[3], 0x04);
    EXPECT_EQ(sim.codeFlash()[2], 0x12);
}

TEST_F(Controller, CommandsDriveStateAndStatus)
{
    TScrambler key;
    command(9, key);
    // Initial data image: RAM's start values in data flash at 0x7400.
    Bytes init = { 1, 2, 3, 4, 5, 6 };
    Bytes scrambled = init;
    key.scramble(scrambled);
    ASSERT_TRUE(write(area::kDataFlash, 0x7400, scrambled));
    // A marker that command 1 must overwrite with the initial image.
    sim.ram()[0] = 0x99;

    const struct {
        uint8_t command;
        TState state;
        uint8_t result;
    } steps[] = {
        { 1, TState::Wait, 0 }, { 3, TState::Run, 0 }, { 2, TState::Wait, 0 }, { 4, TState::Wait, 0 },
        { 7, TState::Wait, 1 }, { 255, TState::Wait, 0 }, { 10, TState::Stop, 0 },
    };
    // Status byte 1 is read as the state and byte 2 as the command's result.
    for (const auto& s : steps) {
        command(s.command, key);
        ASSERT_TRUE(plc->readStatus());
        EXPECT_EQ(plc->status()[1], uint8_t(s.state)) << int(s.command);
        EXPECT_EQ(plc->status()[2], s.result) << int(s.command);
        if (s.command == 1) {
            // Only six image bytes were written, so the seventh comes from erased data flash and
            // reads 0xFF.
            EXPECT_EQ(Bytes(sim.ram().begin(), sim.ram().begin() + 7), Bytes({ 1, 2, 3, 4, 5, 6, 0xFF }));
        }
    }
    // Running, the loop counter advances one per Loop (5 ms); the period is Loop in microseconds.
    command(1, key);
    command(3, key);
    // 52 ms at a 5 ms loop is 10 whole passes; the 2 ms remainder does not count.
    now += 52;
    ASSERT_TRUE(plc->readStatus());
    // Status bytes 4 and 5 form a little-endian loop counter. Bytes 8 and 9 hold the period, 5 ms
    // giving 5000.
    EXPECT_EQ(plc->status()[4] | plc->status()[5] << 8, 10);
    EXPECT_EQ(plc->status()[8] | plc->status()[9] << 8, 5000);
    // Command 4 runs a single pass, taking the counter from 10 to 11.
    command(4, key);
    ASSERT_TRUE(plc->readStatus());
    EXPECT_EQ(plc->status()[4], 11);
}

TEST_F(Controller, ValueWritesChangeRam)
{
    const TRamArea ram;
    auto word = [&](std::size_t offset) { return sim.ram()[offset] | sim.ram()[offset + 1] << 8; };
    // Addresses are in bits, and RAM address 0x600 maps to offset 0. So 0x610 * 8 lands at byte
    // offset 0x10, stored little-endian.
    plc->writeWord(ram, 0x610 * 8, 0xBEEF);
    EXPECT_EQ(word(0x10), 0xBEEF);
    plc->writeLong(ram, 0x614 * 8, int64_t(0x89ABCDEF));
    EXPECT_EQ(Bytes(sim.ram().begin() + 0x14, sim.ram().begin() + 0x18), Bytes({ 0xEF, 0xCD, 0xAB, 0x89 }));
    plc->writeByte(ram, 0x610 * 8, 0x12); // even: low byte
    EXPECT_EQ(word(0x10), 0xBE12);
    plc->writeByte(ram, 0x611 * 8, 0x34); // odd: high byte
    EXPECT_EQ(word(0x10), 0x3412);
    // Bit 7 of the odd byte is bit 15 of the word: 0x3412 | 0x8000 = 0xB412. Clearing bit 1 below
    // turns 0x12 into 0x10.
    plc->writeBit(ram, 0x611 * 8 + 7, 1);
    EXPECT_EQ(word(0x10), 0xB412);
    plc->writeBit(ram, 0x610 * 8 + 1, 0);
    EXPECT_EQ(word(0x10), 0xB410);
    EXPECT_EQ(plc->status()[1], 0) << "the status block came back with the write";
    EXPECT_EQ(read(area::kRam, 0x10, 2), Bytes({ 0x10, 0xB4 }));
}

// RAM holds 0x1234 at 0x610 and 0x89ABCDEF at 0x614 while the program runs;
// slots whose condition holds count down, one pass each, and the first to
// run out makes the program wait.
TEST_F(Controller, BreakpointSlotsCountPassesAndStopTheProgram)
{
    TScrambler key;
    const TRamArea ram;
    plc->writeWord(ram, 0x610 * 8, 0x1234);
    plc->writeLong(ram, 0x614 * 8, int64_t(0x89ABCDEF));
    // Each 12-byte slot is passes and value as little-endian 32-bit words, then address and mask
    // as 16-bit words. Slot n lives at control offset n * 12.
    auto slotBytes = [](uint32_t passes, uint32_t value, uint16_t address, uint16_t mask) {
        Bytes b;
        for (uint32_t v : { passes, value })
            for (int i = 0; i < 4; ++i)
                b.push_back(uint8_t(v >> (8 * i)));
        for (uint16_t v : { address, mask }) {
            b.push_back(uint8_t(v));
            b.push_back(uint8_t(v >> 8));
        }
        return b;
    };
    const struct {
        int slot;
        Bytes bytes;
        uint32_t passesAfter;
    } armed[] = {
        { 0, slotBytes(5, 0x1299, 0x610, 0xFF00), 2 },     // high byte 0x12: holds
        { 2, slotBytes(3, 0x0001, 0x610, 0x0001), 3 },     // bit 0 is 0: never holds
        { 3, slotBytes(3, 0x89ABCDEF, 0x614, 0), 0 },      // the long: holds, runs out first
        { 7, slotBytes(9, 0x1234, 0x2000, 0xFFFF), 9 },    // outside RAM: never holds
    };
    for (const auto& s : armed)
        ASSERT_TRUE(write(area::kControl, uint16_t(s.slot * 12), s.bytes));

    command(3, key);
    now += 100; // twenty loops' time
    ASSERT_TRUE(plc->readStatus());
    EXPECT_EQ(plc->status()[1], uint8_t(TState::Wait));
    // Slot 3 starts at 3 passes and its condition holds every pass, so it runs out on the third.
    // Slot 0 drops from 5 to 2 over the same passes.
    EXPECT_EQ(plc->status()[4], 3) << "stopped after the third pass";
    for (const auto& s : armed)
        EXPECT_EQ(sim.slot(s.slot).passes, s.passesAfter) << s.slot;

    command(4, key); // one more pass: slot 0 holds again
    EXPECT_EQ(sim.slot(0).passes, 1u);
    EXPECT_EQ(plc->status()[1], uint8_t(TState::Wait));

    // A write with an empty read part is answered with an empty data reply.
    TPbRequest rq = plc->request();
    // With nothing to read, a null buffer is passed. The reply still arrives, and the twelve zero
    // bytes clear slot 0.
    rq.readArea = 0;
    rq.readCount = 0;
    rq.writeArea = area::kControl;
    rq.setWriteData(Bytes(12, 0));
    ASSERT_TRUE(WriteRead(rq, nullptr));
    EXPECT_EQ(sim.slot(0).passes, 0u);
}

// The tool's RAM writes into the input area of the process image set the
// input terminals, which a reset keeps; the outputs start off.
TEST_F(Controller, RamWritesSetTheInputTerminals)
{
    TScrambler key;
    const TRamArea ram;
    // Bit 3 of byte 0x1000 is read back below as 0x08, at RAM offset 0x1000 - 0x600.
    plc->writeBit(ram, 0x1000 * 8 + 3, 1);   // DI3
    plc->writeWord(ram, 0x1012 * 8, 0x1234); // AI1
    plc->writeWord(ram, 0x1030 * 8, 0x5555); // AO0: an output, the program's
    EXPECT_TRUE(sim.runtime().terminals().digitalInput(3));
    EXPECT_EQ(sim.runtime().terminals().analogInput(1), 0x1234);
    // Command 1 is the reset. The input terminals survive it, while the output word written above
    // reads zero afterwards.
    command(1, key);
    EXPECT_EQ(read(area::kRam, 0x1000 - 0x600, 1), Bytes({ 0x08 }));
    EXPECT_EQ(read(area::kRam, 0x1012 - 0x600, 2), Bytes({ 0x34, 0x12 }));
    EXPECT_EQ(read(area::kRam, 0x1030 - 0x600, 2), Bytes({ 0, 0 }));
    plc->writeBit(ram, 0x1000 * 8 + 3, 0);
    EXPECT_FALSE(sim.runtime().terminals().digitalInput(3));
}
