#include "TLinkRequests.h"

namespace qx {

TLinkRequests::~TLinkRequests()
{
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void TLinkRequests::Post(Job job)
{
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
        if (!thread_.joinable())
            thread_ = std::thread([this] { loop(); });
    }
    changed_.notify_all();
}

void TLinkRequests::Wait()
{
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return jobs_.empty() && running_ == 0; });
}

std::size_t TLinkRequests::Pending() const
{
    std::lock_guard guard(lock_);
    return jobs_.size() + running_;
}

void TLinkRequests::loop()
{
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        ++running_;
        guard.unlock();
        job();
        job = nullptr;
        guard.lock();
        --running_;
        changed_.notify_all();
    }
}

} // namespace qx
