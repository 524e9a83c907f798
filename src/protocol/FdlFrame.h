#pragma once
// PROFIBUS FDL telegrams on the wire: the single-character acknowledgement,
// the fixed frame and the variable frame. Pure functions, no I/O:
//
//   E5                                     short acknowledgement
//   10 DA SA FC FCS 16                     fixed frame, FCS over DA SA FC
//   68 LE LE 68 DA SA FC data FCS 16       variable frame, LE = 3 + data, 3..249,
//                                          FCS over the LE bytes from DA on
//
// FCS is the byte sum modulo 256.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qx::fdl {

constexpr uint8_t kShortAck = 0xE5;
constexpr uint8_t kFixedStart = 0x10;
constexpr uint8_t kVariableStart = 0x68;
constexpr uint8_t kEnd = 0x16;

// The frame control byte of a request: the request bit, and the function in
// the low four bits (send data with or without acknowledgement, send and
// request data, request FDL status).
constexpr uint8_t kRequestBit = 0x40;
constexpr uint8_t kFunctionMask = 0x0F;
constexpr uint8_t kSdaLow = 0x3, kSdaHigh = 0x5, kSrdLow = 0xC, kSrdHigh = 0xD, kFdlStatus = 0x9;

constexpr std::size_t kMaxTelegram = 255;
constexpr std::size_t kMinLe = 3;
constexpr std::size_t kMaxLe = 249;

uint8_t checksum(std::span<const uint8_t> bytes);

// Whether a telegram of n bytes can be framed: 1, 6 or 7..255.
bool validTelegramLength(std::size_t n);

// Overwrites the framing bytes of a telegram of telegram.size() bytes in wire
// order: start byte(s), length bytes, FCS and end byte. A length that is not
// 1, 6 or 7..255 leaves the bytes untouched and returns false.
bool frameTelegram(std::span<uint8_t> telegram);

// Why a received byte sequence is not a frame.
enum class FrameError {
    None,
    UnknownStart,      // first byte is none of E5, 10, 68
    LengthOutOfRange,  // LE outside 3..249
    LengthMismatch,    // the two LE bytes differ
    BadSecondStart,    // fourth byte of a variable frame is not 68
    BadChecksum,
    BadEnd,            // last byte is not 16
};

std::string_view errorName(FrameError error);

// The verdict on the first bytes of a reply, as they arrive.
struct FrameCheck {
    enum Status { NeedMore, Complete, Invalid } status;
    std::size_t length;  // NeedMore: total bytes the frame needs; Complete: frame length
    FrameError error;    // Invalid: why
};

// Looks at the bytes received so far (at least one). Says how many bytes the
// frame needs in all, whether it is complete and valid, or why it is not a
// frame. A variable frame's header is judged as soon as its four bytes are
// there, so a length outside 3..249 is refused before its body is read.
// Bytes beyond the frame's length are ignored.
FrameCheck checkFrame(std::span<const uint8_t> received);

} // namespace qx::fdl
