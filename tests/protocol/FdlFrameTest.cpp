// Framing and reply validation against frames typed from the FDL tables.

#include "ControllerServices.h"
#include "FdlFrame.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qx;
using Bytes = std::vector<uint8_t>;

TEST(FdlFrame, FramesEachTelegramKind)
{
    // The buffer length chooses the telegram kind, and the caller leaves zeroed slots for the
    // framing; a one-byte buffer becomes the single acknowledge byte 0xE5.
    Bytes ack = { 0x00 };
    fdl::frameTelegram(ack);
    EXPECT_EQ(ack, Bytes({ 0xE5 }));

    // Fixed length: start 0x10, the checksum at [4] is 0x01 + 0x64 + 0x49 = 0xAE, and the end byte
    // is 0x16.
    Bytes fixed = { 0, 0x01, 0x64, 0x49, 0, 0 };
    fdl::frameTelegram(fixed);
    EXPECT_EQ(fixed, Bytes({ 0x10, 0x01, 0x64, 0x49, 0xAE, 0x16 }));

    // Read of the identification text: DA 1, SA 100, area 14, address 0, 64 bytes.
    Bytes read = { 0, 0, 0, 0, 0x01, 0x64, 0x6C, 0x0B, 0x0E, 0x00, 0x00, 0x40, 0, 0 };
    fdl::frameTelegram(read);
    EXPECT_EQ(read, Bytes({ 0x68, 0x08, 0x08, 0x68, 0x01, 0x64, 0x6C, 0x0B, 0x0E, 0x00, 0x00, 0x40, 0x2A, 0x16 }));

    // 255 bytes is the longest telegram, with LE = 249; index 253 holds the checksum of 249 bytes
    // of 0x01, which is 249.
    Bytes longest(255, 0x01);
    fdl::frameTelegram(longest);
    EXPECT_EQ(longest[1], 249);
    EXPECT_EQ(longest[253], uint8_t(249));
}

TEST(FdlFrame, RefusesLengthsThatAreNoTelegram)
{
    // Lengths that match no telegram kind are refused, and the buffer must come back unchanged.
    for (std::size_t n : { 0, 2, 3, 4, 5, 256, 300 }) {
        Bytes t(n, 0x33);
        EXPECT_FALSE(fdl::frameTelegram(t)) << n;
        EXPECT_EQ(t, Bytes(n, 0x33)) << "touched at length " << n;
    }
}

TEST(FdlFrame, ChecksReplies)
{
    using S = fdl::FrameCheck;
    using E = fdl::FrameError;
    // Status block reply: DA 100, SA 1, FC 08, 10 data bytes.
    const Bytes good = { 0x68, 0x0D, 0x0D, 0x68, 0x64, 0x01, 0x08, 0x00, 0x03, 0x00, 0x00,
                         0x07, 0x00, 0x00, 0x00, 0x88, 0x13, 0x12, 0x16 };
    // Copies the good reply with one byte replaced, so each case breaks exactly one rule.
    auto with = [&](std::size_t at, uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        S::Status status;
        std::size_t length;
        E error;
    };
    // In the good reply, LE 0x0D = 13 gives 13 + 6 = 19 bytes, with checksum 100 + 1 + 8 + 3 + 7 +
    // 0x88 + 0x13 = 274, kept as 0x12. A NeedMore result reports the whole length it is waiting
    // for, once the header tells it, and extra bytes after a complete frame are left out of its
    // length. LE 249 is still accepted, while 2 and 250 or more are refused.
    const Case cases[] = {
        { "ack", { 0xE5 }, S::Complete, 1, E::None },
        { "fixed", { 0x10, 0x64, 0x01, 0x00, 0x65, 0x16 }, S::Complete, 6, E::None },
        { "fixed, bad sum", { 0x10, 0x64, 0x01, 0x00, 0x66, 0x16 }, S::Invalid, 0, E::BadChecksum },
        { "fixed, bad end", { 0x10, 0x64, 0x01, 0x00, 0x65, 0x17 }, S::Invalid, 0, E::BadEnd },
        { "fixed, partial", { 0x10, 0x64 }, S::NeedMore, 6, E::None },
        { "variable", good, S::Complete, 19, E::None },
        { "variable with trailing bytes", [&] { Bytes b = good; b.push_back(0xE5); return b; }(), S::Complete, 19, E::None },
        { "header only", Bytes(good.begin(), good.begin() + 4), S::NeedMore, 19, E::None },
        { "start only", { 0x68 }, S::NeedMore, 4, E::None },
        { "length bytes differ", with(2, 0x0C), S::Invalid, 0, E::LengthMismatch },
        { "fourth byte not 68", with(3, 0x69), S::Invalid, 0, E::BadSecondStart },
        { "end byte not 16", with(18, 0x00), S::Invalid, 0, E::BadEnd },
        { "wrong checksum", with(17, 0x13), S::Invalid, 0, E::BadChecksum },
        { "data changed", with(9, 0x01), S::Invalid, 0, E::BadChecksum },
        { "LE 2", { 0x68, 0x02, 0x02, 0x68 }, S::Invalid, 0, E::LengthOutOfRange },
        { "LE 250", { 0x68, 0xFA, 0xFA, 0x68 }, S::Invalid, 0, E::LengthOutOfRange },
        { "LE 255", { 0x68, 0xFF, 0xFF, 0x68 }, S::Invalid, 0, E::LengthOutOfRange },
        { "LE 249", { 0x68, 0xF9, 0xF9, 0x68 }, S::NeedMore, 255, E::None },
        { "noise", { 0x55, 0x68 }, S::Invalid, 0, E::UnknownStart },
    };
    for (const Case& c : cases) {
        fdl::FrameCheck r = fdl::checkFrame(c.bytes);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what << ": " << fdl::errorName(r.error);
        // The length is compared only for Complete and NeedMore cases, since an invalid frame's
        // length is not checked here.
        if (c.status != S::Invalid) {
            EXPECT_EQ(r.length, c.length) << c.what;
        }
    }
}

TEST(FdlFrame, RequestFunctionsOfTheServices)
{
    // The tool's requests: send data with acknowledgement (SDA) for Write,
    // send and request data (SRD) for the others.
    EXPECT_EQ(fdl::kRequestBit, 0x40);
    // Both requests carry the 0x40 request bit; masked down, 0x63 gives the SDA low function 3 and
    // 0x6C gives the SRD low function 0xC.
    EXPECT_EQ(service::kFcSendData & fdl::kFunctionMask, fdl::kSdaLow);
    EXPECT_EQ(service::kFcRequestData & fdl::kFunctionMask, fdl::kSrdLow);
    EXPECT_TRUE(service::kFcSendData & fdl::kRequestBit);
    EXPECT_TRUE(service::kFcRequestData & fdl::kRequestBit);
    const std::pair<uint8_t, uint8_t> typed[] = {
        { fdl::kSdaLow, 0x3 }, { fdl::kSdaHigh, 0x5 }, { fdl::kSrdLow, 0xC }, { fdl::kSrdHigh, 0xD }, { fdl::kFdlStatus, 0x9 },
    };
    for (const auto& [actual, value] : typed)
        EXPECT_EQ(actual, value);
}
