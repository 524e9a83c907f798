// Reply validation: whatever arrives on the line, the port takes only whole
// valid frames, never reads past what a frame may hold, and the services
// copy only what was asked for.
//
// Input: a mode byte, a read count, then the bytes the line delivers.
// Mode bit 0: the bytes come marked as from a terminal with PARMRK;
// bit 1: the reply arrives with a line error; bit 2: our SA is 126.

#include "TLoopbackStream.h"
#include "TParmrkDecoder.h"
#include "TPbRequest.h"

#include <cstdlib>
#include <vector>

using namespace qx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t readCount = data[1] % 247;
    std::vector<uint8_t> line(data + 2, data + size);
    if (mode & 1) {
        TParmrkDecoder decoder;
        std::vector<uint8_t> decoded;
        decoder.feed(line.data(), line.size(), decoded);
        if (decoded.size() > line.size())
            std::abort();
        line = decoded;
    }
    const unsigned lineError = (mode & 2) ? unsigned(kLineParity) : 0u;

    auto owned = std::make_unique<TLoopbackStream>();
    TLoopbackStream& stream = *owned;
    stream.setResponder([&](std::span<const uint8_t>, TLoopbackStream& s) { s.queueInput(line, lineError); });
    TComPort port(std::move(owned));
    port.Open("fuzz", 38400, false, 10, 0);

    TReply reply;
    const std::vector<uint8_t> request = { 0, 1, 100, 0x49, 0, 0 };
    const bool valid = port.Transfer(request, 10, &reply);
    if (port.bytesReceived() > fdl::kMaxTelegram || port.bytesReceived() > line.size())
        std::abort();
    if (valid) {
        if (lineError)
            std::abort();
        fdl::FrameCheck c = fdl::checkFrame(std::span(reply.bytes.data(), reply.length));
        if (c.status != fdl::FrameCheck::Complete || c.length != reply.length)
            std::abort();
    }

    // The Read service with an out buffer of exactly the count asked for.
    TPbRequest rq;
    rq.port = &port;
    rq.SA = (mode & 4) ? 126 : 100;
    rq.readArea = 9;
    rq.readCount = readCount;
    rq.timeout = 10;
    std::vector<uint8_t> out(readCount);
    if (Read(rq, out.data())) {
        if (lineError || line.size() < std::size_t(readCount) + 9 || line[6] != 0x08)
            std::abort();
    }
    rq.writeArea = 13;
    rq.setWriteData(std::span(data, std::min<std::size_t>(size, 8)));
    if (Write(rq) && (line.empty() || line[0] != fdl::kShortAck))
        std::abort();
    return 0;
}
