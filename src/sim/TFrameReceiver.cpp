#include "TFrameReceiver.h"

#include "FdlFrame.h"

namespace qx::sim {

void TFrameReceiver::feed(const uint8_t* bytes, std::size_t n, std::vector<std::vector<uint8_t>>& frames)
{
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    std::size_t pos = 0;
    while (pos < buffer_.size()) {
        const fdl::FrameCheck c = fdl::checkFrame(std::span(buffer_.data() + pos, buffer_.size() - pos));
        if (c.status == fdl::FrameCheck::NeedMore)
            break;
        if (c.status == fdl::FrameCheck::Complete) {
            frames.emplace_back(buffer_.begin() + long(pos), buffer_.begin() + long(pos + c.length));
            pos += c.length;
        } else {
            ++pos;
            ++dropped_;
        }
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + long(pos));
}

} // namespace qx::sim
