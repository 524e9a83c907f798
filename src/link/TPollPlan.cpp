#include "TPollPlan.h"

#include "ControllerMemory.h"
#include "TBod.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TPin.h"
#include "TSchema.h"

#include <algorithm>

namespace qx {

int32_t TLineCost::gapWorthReading() const
{
    const int64_t bitsPerSecond = std::max(1, baud);
    const int64_t charUs = (int64_t(std::max(1, bitsPerChar)) * 1000000 + bitsPerSecond - 1) / bitsPerSecond;
    const int64_t overheadUs = int64_t(framingChars) * charUs + turnaroundUs;
    return int32_t(overheadUs / charUs);
}

TRamRange TPollPlan::SignalRange(int32_t bitAddress, int32_t sizeBits)
{
    const int64_t base = int64_t(layout::kData.base) * 8;
    const int64_t end = int64_t(layout::kData.end()) * 8;
    if (bitAddress < base || bitAddress >= end)
        return {};
    const int64_t bits = std::max<int64_t>(1, sizeBits);
    const int64_t from = (bitAddress - base) / 8;
    const int64_t to = std::min<int64_t>((bitAddress - base + bits + 7) / 8, layout::kData.length);
    return { int32_t(from), int32_t(to - from) };
}

void TPollPlan::AddSignal(int32_t bitAddress, int32_t sizeBits)
{
    const TRamRange r = SignalRange(bitAddress, sizeBits);
    if (r.count > 0)
        ranges_.push_back(r);
}

void TPollPlan::AddSheet(const TSchema& sheet, const std::function<bool(const TPrvek&)>& shown)
{
    for (const auto& element : sheet.elements) {
        if (shown && !shown(*element))
            continue;
        for (const auto& item : element->items)
            AddSignal(item->Address(), item->Size());
        for (const auto& pin : element->pins)
            AddSignal(pin->SignalAddress(), pin->SignalSize());
    }
    for (const TBod* wire : sheet.wires)
        if (!shown || shown(*wire))
            AddSignal(wire->SignalAddress(), wire->SignalSize());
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
