#pragma once
// The controller calls that must not hold up their caller: online value
// writes, breakpoint slots, the controller settings. Each is posted as a job
// and run, in the order posted, on a thread of this queue, the one thread
// that makes these exchanges; they take the port's lock like every exchange,
// so they interleave with a monitoring worker telegram by telegram. A job
// reports its end through TLinkEvents, on this queue's thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qx {

class TLinkRequests {
public:
    using Job = std::function<void()>;

    TLinkRequests() = default;
    // Drops the jobs not yet started and waits for the one running.
    ~TLinkRequests();
    TLinkRequests(const TLinkRequests&) = delete;
    TLinkRequests& operator=(const TLinkRequests&) = delete;

    // Queues a job and returns at once; the thread starts with the first job.
    void Post(Job job);
    // Waits until every job posted before has ended (for callers that may
    // wait: the command line, tests).
    void Wait();
    // Jobs posted and not yet ended.
    std::size_t Pending() const;

private:
    void loop();

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace qx
