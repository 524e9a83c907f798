#pragma once
// What one monitoring poll reads of the controller's RAM: byte ranges (the
// objects on the visible sheet and the watch list) turned into reads. Two
// ranges are read as one where reading the bytes between them takes less
// time than another exchange would (its telegrams' framing plus the
// controller's turnaround), and no read exceeds the poll's read limit.
//
// A plan is plain data: the window (or quorix-cli) builds it on its own
// thread and hands it to TLinkSession::SetPollPlan; the worker takes it at
// the start of its next poll. An empty plan means the full poll.

#include <cstdint>
#include <functional>
#include <vector>

namespace qx {

struct TRamRange {
    int32_t offset = 0; // from the start of the RAM image
    int32_t count = 0;
    int32_t end() const { return offset + count; }
    bool operator==(const TRamRange&) const = default;
};

// The time one exchange costs besides its data: the line's bit rate, the
// bits of one character, the framing characters of a read request and its
// reply, and the turnaround (controller and driver) in microseconds.
struct TLineCost {
    int32_t baud = 38400;
    int32_t bitsPerChar = 11;
    int32_t framingChars = 26;
    int32_t turnaroundUs = 2000;

    // Bytes of data that take as long as one more exchange's overhead.
    int32_t gapWorthReading() const;
};

class TProjekt;
class TPrvek;
class TSchema;

class TPollPlan {
public:
    static constexpr int32_t kMaxRead = 244;

    TPollPlan() = default;
    explicit TPollPlan(std::vector<TRamRange> ranges) : ranges_(std::move(ranges)) {}

    void Add(int32_t offset, int32_t count) { ranges_.push_back({ offset, count }); }
    // A signal at a bit address of the controller's memory, of size bits;
    // nothing when it lies outside the data section (or has no address).
    void AddSignal(int32_t bitAddress, int32_t sizeBits);
    // What a sheet shows: its elements' items and pins, its points and links;
    // only the objects shown says yes to, when given (the visible part).
    void AddSheet(const TSchema& sheet, const std::function<bool(const TPrvek&)>& shown = {});
    // The data-section byte range of a signal; count 0 outside it.
    static TRamRange SignalRange(int32_t bitAddress, int32_t sizeBits);
    bool Empty() const { return ranges_.empty(); }
    // Whether each poll also reads the whole top of the data section (inputs,
    // outputs, system bytes). Off: only the objects there the plan holds.
    void SetReadsTop(bool on) { readsTop_ = on; }
    bool ReadsTop() const { return readsTop_; }
    const std::vector<TRamRange>& Ranges() const { return ranges_; }

    // The reads for these ranges, each within [0, limit): sorted, overlapping
    // and adjacent ranges joined, a gap joined when it is cheaper than an
    // exchange, every read at most maxRead bytes.
    static std::vector<TRamRange> Reads(std::vector<TRamRange> ranges, const TLineCost& cost, int32_t limit,
                                        int32_t maxRead = kMaxRead);
    std::vector<TRamRange> Reads(const TLineCost& cost, int32_t limit) const { return Reads(ranges_, cost, limit); }

private:
    std::vector<TRamRange> ranges_;
    bool readsTop_ = false;
};

} // namespace qx
