#include "TPollPlan.h"

#include <algorithm>

namespace qx {

int32_t TLineCost::gapWorthReading() const
{
    const int64_t bitsPerSecond = std::max(1, baud);
    const int64_t charUs = (int64_t(std::max(1, bitsPerChar)) * 1000000 + bitsPerSecond - 1) / bitsPerSecond;
    const int64_t overheadUs = int64_t(framingChars) * charUs + turnaroundUs;
    return int32_t(overheadUs / charUs);
}

std::vector<TRamRange> TPollPlan::Reads(std::vector<TRamRange> ranges, const TLineCost& cost, int32_t limit,
                                        int32_t maxRead)
{
    // Clip to the image; drop what is left empty.
    for (TRamRange& r : ranges) {
        const int32_t from = std::clamp(r.offset, 0, limit);
        const int32_t to = std::clamp(int64_t(r.offset) + r.count, int64_t(from), int64_t(limit));
        r = { from, to - from };
    }
    std::erase_if(ranges, [](const TRamRange& r) { return r.count <= 0; });
    std::sort(ranges.begin(), ranges.end(), [](const TRamRange& a, const TRamRange& b) {
        return a.offset < b.offset || (a.offset == b.offset && a.count > b.count);
    });

    // Spans of bytes to read: a range joins the span before it when it
    // overlaps, touches, or leaves a gap cheaper than another exchange.
    const int32_t gap = cost.gapWorthReading();
    std::vector<TRamRange> spans;
    for (const TRamRange& r : ranges) {
        if (!spans.empty() && r.offset - spans.back().end() <= gap) {
            TRamRange& last = spans.back();
            const int32_t end = std::max(last.end(), r.end());
            last.count = end - last.offset;
            continue;
        }
        spans.push_back(r);
    }

    // Cut spans into reads of at most maxRead bytes.
    std::vector<TRamRange> reads;
    for (const TRamRange& s : spans) {
        for (int32_t at = s.offset; at < s.end(); at += maxRead)
            reads.push_back({ at, std::min(maxRead, s.end() - at) });
    }
    return reads;
}

} // namespace qx
