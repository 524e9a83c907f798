#include "TSignal.h"

#include "Error.h"

#include <chrono>
#include <system_error>

namespace qx {

bool TSignal::wait(int timeoutMs)
{
    try {
        std::unique_lock lock(mutex_);
        const auto self = std::this_thread::get_id();
        if (depth_ > 0 && owner_ == self) {
            ++depth_;
            return true;
        }
        const uint64_t ticket = nextTicket_++;
        const auto mine = [&] { return depth_ == 0 && serving_ == ticket; };
        if (timeoutMs < 0) {
            turn_.wait(lock, mine);
        } else if (!turn_.wait_for(lock, std::chrono::milliseconds(timeoutMs), mine)) {
            abandoned_.insert(ticket);
            if (depth_ == 0)
                advance();
            return false;
        }
        owner_ = self;
        depth_ = 1;
        return true;
    } catch (const std::system_error&) {
        throw Error("WaitFor TSignal failed.");
    }
}

void TSignal::release()
{
    std::lock_guard lock(mutex_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id())
        return;
    if (--depth_ > 0)
        return;
    owner_ = {};
    ++serving_;
    advance();
}

void TSignal::advance()
{
    while (abandoned_.erase(serving_) != 0)
        ++serving_;
    turn_.notify_all();
}

int TSignal::waiting() const
{
    std::lock_guard lock(mutex_);
    return int(nextTicket_ - serving_ - abandoned_.size()) - (depth_ > 0 ? 1 : 0);
}

} // namespace qx
