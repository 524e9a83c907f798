/*
 * Builds and checks FDL telegrams: the one-byte short acknowledgement, fixed six-byte frames and
 * variable-length frames. frameTelegram writes the start, length, checksum and end bytes in place
 * around a payload the caller has already put in the span. checkFrame looks at received bytes as
 * they grow. It says whether more bytes are needed and how many in all, whether a frame of a known
 * length is complete, or why the bytes are invalid.
 */
#include "FdlFrame.h"

#include <array>

namespace qx::fdl {

uint8_t checksum(std::span<const uint8_t> bytes)
{
    // The final cast keeps the sum modulo 256. For example, 0xF0 + 0x20 = 0x110 gives 0x10.
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    return uint8_t(sum);
}

bool validTelegramLength(std::size_t n)
{
    // No frame type has a length of 2 to 5 bytes.
    return n == 1 || n == 6 || (n >= 7 && n <= kMaxTelegram);
}

bool frameTelegram(std::span<uint8_t> t)
{
    const std::size_t n = t.size();
    if (!validTelegramLength(n))
        return false;
    if (n == 1) {
        t[0] = kShortAck;
    } else if (n == 6) {
        t[0] = kFixedStart;
        t[4] = checksum(t.subspan(1, 3));
        t[5] = kEnd;
    } else {
        // LE is stored twice and counts the bytes between the second start byte and the checksum.
        // For example, a 12-byte telegram gives LE 6.
        t[0] = t[3] = kVariableStart;
        t[1] = t[2] = uint8_t(n - 6);
        // The checksum covers exactly those LE bytes.
        t[n - 2] = checksum(t.subspan(4, n - 6));
        t[n - 1] = kEnd;
    }
    return true;
}

std::string_view errorName(FrameError error)
{
    static constexpr std::array<std::string_view, 7> names = {
        "none", "unknown start byte", "length out of range", "length bytes differ",
        "bad second start byte", "bad checksum", "bad end byte",
    };
    // The names follow FrameError's order, so the cast indexes them directly.
    return names[std::size_t(error)];
}

namespace {

FrameCheck needMore(std::size_t total) { return { FrameCheck::NeedMore, total, FrameError::None }; }
FrameCheck invalid(FrameError e) { return { FrameCheck::Invalid, 0, e }; }
FrameCheck complete(std::size_t n) { return { FrameCheck::Complete, n, FrameError::None }; }

// Checksum and end byte of a frame whose bytes are all there.
FrameCheck checkTail(std::span<const uint8_t> frame, std::size_t sumFrom)
{
    const std::size_t n = frame.size();
    if (frame[n - 1] != kEnd)
        return invalid(FrameError::BadEnd);
    if (frame[n - 2] != checksum(frame.subspan(sumFrom, n - 2 - sumFrom)))
        return invalid(FrameError::BadChecksum);
    return complete(n);
}

} // namespace

FrameCheck checkFrame(std::span<const uint8_t> r)
{
    // One byte is needed before the frame type is known.
    if (r.empty())
        return needMore(1);
    switch (r[0]) {
    case kShortAck:
        return complete(1);
    case kFixedStart:
        if (r.size() < 6)
            return needMore(6);
        return checkTail(r.first(6), 1);
    case kVariableStart: {
        // The four header bytes (start, LE, LE, start) must be there before LE can be checked.
        if (r.size() < 4)
            return needMore(4);
        const std::size_t le = r[1];
        if (r[2] != r[1])
            return invalid(FrameError::LengthMismatch);
        if (r[3] != kVariableStart)
            return invalid(FrameError::BadSecondStart);
        if (le < kMinLe || le > kMaxLe)
            return invalid(FrameError::LengthOutOfRange);
        // needMore reports the whole frame length, LE + 6, so the caller knows how many bytes to
        // wait for in all.
        if (r.size() < le + 6)
            return needMore(le + 6);
        return checkTail(r.first(le + 6), 4);
    }
    default:
        return invalid(FrameError::UnknownStart);
    }
}

} // namespace qx::fdl
