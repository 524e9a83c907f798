#include "TParmrkDecoder.h"

namespace qx {

void TParmrkDecoder::feed(const uint8_t* bytes, std::size_t n, std::vector<uint8_t>& out)
{
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        switch (state_) {
        case State::Data:
            if (b == 0xFF)
                state_ = State::AfterFF;
            else
                out.push_back(b);
            break;
        case State::AfterFF:
            if (b == 0xFF) {
                out.push_back(0xFF);
                state_ = State::Data;
            } else if (b == 0x00) {
                state_ = State::AfterFF00;
            } else {
                // Not a sequence the driver produces; keep both bytes.
                out.push_back(0xFF);
                out.push_back(b);
                state_ = State::Data;
            }
            break;
        case State::AfterFF00:
            out.push_back(b);
            marked_ = true;
            state_ = State::Data;
            break;
        }
    }
}

bool TParmrkDecoder::takeMarked()
{
    bool m = marked_;
    marked_ = false;
    return m;
}

void TParmrkDecoder::reset()
{
    state_ = State::Data;
    marked_ = false;
}

} // namespace qx
