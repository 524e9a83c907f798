#include "TLoopbackStream.h"

namespace qx {

void TLoopbackStream::queueInput(std::span<const uint8_t> bytes, unsigned lineErrors)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        input_.push_back(bytes[i]);
        inputErrors_.push_back(i == 0 ? lineErrors : 0);
    }
}

TStreamStatus TLoopbackStream::open(const TSerialSettings& settings)
{
    if (failOpen != TStreamStatus::Ok)
        return failOpen;
    settings_ = settings;
    open_ = true;
    return TStreamStatus::Ok;
}

TStreamStatus TLoopbackStream::reset()
{
    ++resets_;
    if (failReset != TStreamStatus::Ok)
        return failReset;
    flushInput();
    lineErrors_ = 0;
    return TStreamStatus::Ok;
}

bool TLoopbackStream::write(const uint8_t* data, std::size_t n, Deadline)
{
    if (!open_ || failWrite)
        return false;
    writes_.emplace_back(data, data + n);
    if (responder_)
        responder_(std::span<const uint8_t>(data, n), *this);
    return true;
}

long TLoopbackStream::read(uint8_t* data, std::size_t n, Deadline)
{
    if (!open_ || failRead)
        return -1;
    std::size_t got = 0;
    while (got < n && !input_.empty()) {
        data[got++] = input_.front();
        lineErrors_ |= inputErrors_.front();
        input_.pop_front();
        inputErrors_.pop_front();
    }
    return long(got);
}

void TLoopbackStream::flushInput()
{
    input_.clear();
    inputErrors_.clear();
}

unsigned TLoopbackStream::takeLineErrors()
{
    unsigned e = lineErrors_;
    lineErrors_ = 0;
    return e;
}

} // namespace qx
