// The trend's watch list, its samples, time window and CSV.

#include "ModelFixture.h"

#include "TTrendRecorder.h"
#include "ValueFormat.h"

using namespace qx;
using namespace qx::test;

namespace {

class Trend : public ModelTest {
protected:
    Trend()
    {
        module("TANK", { { "LEVEL", 16, fmt::kSignedDecimal }, { "PUMP", 1, fmt::kDefault }, { "FLOW", 16, fmt::kFixed } });
        tank = sheet->AddElement("TANK", 40, 40);
        level = tank->FindItem("LEVEL");
        pump = tank->FindItem("PUMP");
        level->SetAlias("hladina");
        pump->SetAlias("cerpadlo");
    }

    TGrafPrvek* tank = nullptr;
    TItem* level = nullptr;
    TItem* pump = nullptr;
    TTrendRecorder trend;
};

} // namespace

TEST_F(Trend, RecordsEveryWatchedValueAndExportsThemInTheirFormats)
{
    EXPECT_TRUE(trend.Add(project, "hladina"));
    EXPECT_FALSE(trend.Add(*level)) << "watched already";
    EXPECT_FALSE(trend.Add(project, "nothing"));
    EXPECT_FALSE(trend.Add(*tank->FindItem("FLOW"))) << "no alias, no column";
    EXPECT_TRUE(trend.Add(project, "cerpadlo"));

    level->value = -5;
    trend.Record(0);
    level->value = 0xFFF9; // -7 in 16 bits
    pump->value = 1;
    trend.Record(1.5);
    trend.paused = true;
    trend.Record(2);
    trend.paused = false;
    EXPECT_EQ(trend.Csv(), std::string("čas [s];hladina;cerpadlo\r\n"_w) + "0.000;-5;0\r\n1.500;-7;1\r\n");

    // A column added later is empty before it; a removed column goes from
    // every line.
    tank->FindItem("FLOW")->SetAlias("prutok;l/s");
    EXPECT_TRUE(trend.Add(project, "prutok;l/s"));
    tank->FindItem("FLOW")->value = 1250;
    trend.Record(3);
    trend.Remove(0);
    EXPECT_EQ(trend.Csv(), std::string("čas [s];cerpadlo;\"prutok;l/s\"\r\n"_w)
                               + "0.000;0;\r\n1.500;1;\r\n3.000;1;1.250\r\n");

    // The element is about to be destroyed: its signals leave the list.
    trend.Forget(*tank);
    EXPECT_TRUE(trend.Signals().empty());
}

TEST_F(Trend, TheWindowIsClampedAndShowsItsLastSeconds)
{
    trend.Add(*pump);
    const struct {
        double asked, window;
    } windows[] = { { 1, 10 }, { 30, 30 }, { 3600, 600 } };
    for (const auto& w : windows) {
        trend.SetWindow(w.asked);
        EXPECT_EQ(trend.Window(), w.window);
    }
    for (int t = 0; t <= 1000; t += 5)
        trend.Record(t);
    auto samples = trend.Samples();
    ASSERT_EQ(samples.size(), 121u);
    EXPECT_EQ(samples.front().time, 400);
    trend.SetWindow(20);
    samples = trend.Samples();
    ASSERT_EQ(samples.size(), 5u);
    EXPECT_EQ(samples.front().time, 980);
}

TEST(TrendPlot, ValuesAreScaledByTheirFormat)
{
    using Signal = TTrendRecorder::Signal;
    const struct {
        Signal signal;
        int32_t value;
        double plotted;
    } cases[] = {
        { { "bit", 1, fmt::kDefault }, 1, 1 },
        { { "signed", 16, fmt::kSignedDecimal }, 0xFFFE, -2 },
        { { "byte", 8, fmt::kSignedDecimal }, 0x80, -128 },
        { { "unsigned", 16, fmt::kDecimal }, 0xFFFE, 65534 },
        { { "long", 32, fmt::kDecimal }, -1, 4294967295.0 },
        { { "fixed", 32, fmt::kFixed }, -1500, -1.5 },
        { { "float", 32, fmt::kFloat }, 0x40490000, 3.140625 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTrendRecorder::PlotValue(c.signal, c.value), c.plotted) << c.signal.name;
}
