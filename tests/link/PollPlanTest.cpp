#include "TPollPlan.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(PollPlan, GapWorthReadingFollowsTheLineRate)
{
    // Slower lines make framing dearer in time, but the turnaround weighs
    // less against each character: the break-even gap shrinks.
    const int32_t at9600 = TLineCost { 9600 }.gapWorthReading();
    const int32_t at38400 = TLineCost { 38400 }.gapWorthReading();
    const int32_t at115200 = TLineCost { 115200 }.gapWorthReading();
    EXPECT_EQ(at9600, 27);
    EXPECT_EQ(at38400, 32);
    EXPECT_EQ(at115200, 46);
    EXPECT_EQ((TLineCost { 38400, 11, 26, 0 }.gapWorthReading()), 26);
}

TEST(PollPlan, MergesWhereTheGapIsCheaperThanAnExchange)
{
    using R = std::vector<TRamRange>;
    struct Case {
        const char* what;
        R ranges;
        int32_t baud;
        R reads;
    };
    const Case cases[] = {
        { "nothing", {}, 38400, {} },
        { "one range", { { 10, 4 } }, 38400, { { 10, 4 } } },
        { "overlapping and unsorted", { { 20, 10 }, { 10, 15 } }, 38400, { { 10, 20 } } },
        { "adjacent", { { 0, 4 }, { 4, 4 } }, 38400, { { 0, 8 } } },
        { "contained", { { 0, 100 }, { 10, 2 } }, 38400, { { 0, 100 } } },
        { "gap at break-even joins", { { 0, 2 }, { 34, 2 } }, 38400, { { 0, 36 } } },
        { "gap one above stays apart", { { 0, 2 }, { 35, 2 } }, 38400, { { 0, 2 }, { 35, 2 } } },
        { "the same gap joins on a faster line", { { 0, 2 }, { 35, 2 } }, 115200, { { 0, 37 } } },
        { "the same gap stays apart on a slower line", { { 0, 2 }, { 30, 2 } }, 9600, { { 0, 2 }, { 30, 2 } } },
        { "a chain of small gaps", { { 0, 1 }, { 20, 1 }, { 40, 1 }, { 60, 1 } }, 38400, { { 0, 61 } } },
        { "a long range is cut at the read limit", { { 0, 500 } }, 38400, { { 0, 244 }, { 244, 244 }, { 488, 12 } } },
        { "a joined span is cut at the read limit", { { 0, 240 }, { 250, 10 } }, 38400, { { 0, 244 }, { 244, 16 } } },
        { "clipped to the image", { { -4, 8 }, { 1020, 10 }, { 2000, 5 } }, 38400, { { 0, 4 }, { 1020, 4 } } },
        { "empty ranges dropped", { { 5, 0 }, { 9, -3 } }, 38400, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const R reads = TPollPlan::Reads(c.ranges, TLineCost { c.baud }, 1024);
        EXPECT_EQ(reads, c.reads);
        for (const TRamRange& r : reads)
            EXPECT_LE(r.count, TPollPlan::kMaxRead);
    }
}

} // namespace
} // namespace qx
