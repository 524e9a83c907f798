// The simulated controller's request decoder: any byte stream, cut into
// reads of any size, yields only valid frames, and every answer the
// controller gives is one whole valid frame.
//
// Input: a mode byte, then either the raw line (mode bit 0 clear, read
// sizes from the following bytes) or frame bodies (bit 0 set: a length
// byte and that many bytes, each framed with a correct checksum, so that
// the services behind the framing are reached).

#include "FdlFrame.h"
#include "TFrameReceiver.h"
#include "TSimController.h"

#include <cstdlib>
#include <vector>

using namespace qx;
using namespace qx::sim;

namespace {

void check(const std::vector<uint8_t>& reply)
{
    fdl::FrameCheck c = fdl::checkFrame(reply);
    if (reply.empty() || reply.size() > fdl::kMaxTelegram || c.status != fdl::FrameCheck::Complete
        || c.length != reply.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    TSimController sim(1);
    sim.msClock = [] { return int64_t(0); };
    TFrameReceiver receiver;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint8_t> line;

    if (data[0] & 1) {
        for (std::size_t i = 1; i < size;) {
            std::size_t n = data[i++];
            n = std::min(n, size - i);
            std::vector<uint8_t> t;
            if (n == 1 || n == 4) {
                t.assign(data + i, data + i + n);
                if (n == 4)
                    t = { 0, t[0], t[1], t[2], 0, 0 }; // a fixed frame
            } else {
                t.assign(4, 0);
                t.insert(t.end(), data + i, data + i + std::min<std::size_t>(n, 249));
                t.push_back(0);
                t.push_back(0);
                if (t.size() < 9)
                    t.resize(9, 0);
            }
            fdl::frameTelegram(t);
            line.insert(line.end(), t.begin(), t.end());
            i += n;
        }
        receiver.feed(line.data(), line.size(), frames);
    } else {
        line.assign(data + 1, data + size);
        std::size_t pos = 0, k = 0;
        while (pos < line.size()) {
            std::size_t chunk = 1 + line[k++ % line.size()] % 17;
            chunk = std::min(chunk, line.size() - pos);
            receiver.feed(line.data() + pos, chunk, frames);
            pos += chunk;
            if (receiver.pending() > fdl::kMaxTelegram)
                std::abort();
        }
    }
    for (const auto& f : frames) {
        check(f);
        if (auto reply = sim.handle(f))
            check(*reply);
    }
    return 0;
}
