// Every injected fault is one the tool's checks catch, and injection
// follows its seed and its limit.

#include "TFaultInjector.h"
#include "TPbRequest.h"
#include "TSimOptions.h"

#include <gtest/gtest.h>

using namespace qx;
using namespace qx::sim;
using Bytes = std::vector<uint8_t>;

namespace {

// A status reply to SA 100, and whether the tool takes a reply as it.
const Bytes kData = { 0x68, 0x0D, 0x0D, 0x68, 0x64, 0x01, 0x08, 0x00, 0x03, 0x00, 0x00,
                      0x07, 0x00, 0x00, 0x00, 0x88, 0x13, 0x12, 0x16 };

bool takenAs(const Bytes& bytes, bool ack)
{
    if (bytes.empty())
        return false;
    fdl::FrameCheck c = fdl::checkFrame(bytes);
    if (c.status != fdl::FrameCheck::Complete)
        return false;
    TReply r;
    std::copy_n(bytes.begin(), c.length, r.bytes.begin());
    r.length = c.length;
    return ack ? acceptAck(r) : acceptDataReply(r, 100, 10);
}

} // namespace

TEST(FaultInjector, EveryFaultIsCaught)
{
    ASSERT_TRUE(takenAs(kData, false));
    const std::pair<TFault, double TFaultOptions::*> faults[] = {
        { TFault::Drop, &TFaultOptions::drop },
        { TFault::Corrupt, &TFaultOptions::corrupt },
        { TFault::WrongLength, &TFaultOptions::wrongLength },
        { TFault::WrongAddressee, &TFaultOptions::wrongAddressee },
        { TFault::Noise, &TFaultOptions::noise },
    };
    for (const auto& [fault, field] : faults)
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            TFaultOptions o;
            o.seed = seed;
            o.*field = 1.0;
            TFaultInjector inject(o);
            TFaultedReply data = inject.apply(kData);
            EXPECT_EQ(data.fault, fault);
            EXPECT_FALSE(takenAs(data.bytes, false)) << faultName(fault) << " seed " << seed;
            TFaultedReply ack = inject.apply({ 0xE5 });
            if (fault == TFault::WrongAddressee) {
                EXPECT_EQ(ack.fault, TFault::None) << "an acknowledgement has no addressee";
            } else {
                EXPECT_FALSE(takenAs(ack.bytes, true)) << faultName(fault) << " seed " << seed;
            }
        }

    TFaultOptions late;
    late.late = 1.0;
    late.lateMs = 1234;
    TFaultedReply r = TFaultInjector(late).apply(kData);
    EXPECT_EQ(r.bytes, kData);
    EXPECT_EQ(r.extraDelayMs, 1234);
}

TEST(FaultInjector, FollowsSeedAndLimit)
{
    auto run = [](uint32_t seed, long limit) {
        TFaultOptions o;
        o.seed = seed;
        o.drop = 0.3;
        o.noise = 0.3;
        o.limit = limit;
        TFaultInjector inject(o);
        std::vector<TFault> seen;
        for (int i = 0; i < 200; ++i)
            seen.push_back(inject.apply(kData).fault);
        return std::pair(seen, inject.injected());
    };
    EXPECT_EQ(run(7, -1).first, run(7, -1).first);
    EXPECT_NE(run(7, -1).first, run(8, -1).first);
    EXPECT_GT(run(7, -1).second, 40);
    auto limited = run(7, 3);
    EXPECT_EQ(limited.second, 3);
    EXPECT_EQ(std::count(limited.first.begin(), limited.first.end(), TFault::None), 197);
}

TEST(SimOptions, ParsesAndRefuses)
{
    TSimOptions o = TSimOptions::parse({ "--pbaddr", "5", "--id=CPU 2", "--drop", "0.25", "--fault-limit", "2",
                                         "--late-ms", "300", "--baud", "9600", "--parity", "none" });
    EXPECT_EQ(o.pbaddr, 5);
    EXPECT_EQ(o.idText, "CPU 2");
    EXPECT_EQ(o.faults.drop, 0.25);
    EXPECT_EQ(o.faults.limit, 2);
    EXPECT_EQ(o.faults.lateMs, 300);
    EXPECT_EQ(o.baud, 9600);
    EXPECT_FALSE(o.parity);
    EXPECT_FALSE(o.fast);

    o = TSimOptions::parse({ "--input", "DI3=1", "--input=AI0=-200", "--fast", "--trace-io" });
    EXPECT_EQ(o.inputs, (std::vector<std::string> { "DI3=1", "AI0=-200" }));
    EXPECT_TRUE(o.fast);
    EXPECT_TRUE(o.traceIo);

    const std::vector<std::vector<std::string>> bad = {
        { "--pbaddr", "0" }, { "--pbaddr", "127" }, { "--pbaddr", "x" }, { "--drop", "1.5" }, { "--drop", "-0.1" },
        { "--noise" }, { "--bogus", "1" }, { "stray" }, { "--parity", "mark" }, { "--id", std::string(64, 'x') },
        { "--input", "DO0=1" }, { "--input", "DI64=1" }, { "--input", "DI0=2" }, { "--input", "AI0" },
    };
    for (const auto& args : bad)
        EXPECT_THROW(TSimOptions::parse(args), std::invalid_argument) << args[0];
}
