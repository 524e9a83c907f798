#pragma once
// The port's lock: an unnamed, initially unowned mutex that one thread may
// take more than once (as the operating system's mutexes allow).
//
// Waiters are served in the order they came: the monitoring worker releases
// the port between telegrams and asks for it again at once, and a plain mutex
// would let it win again and again while a value write of the user interface
// waits. Here the user interface gets the port after one telegram at most.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

namespace qx {

class TSignal {
public:
    static constexpr int kInfinite = -1;

    // Waits for the lock; true when obtained, false on time-out. Raises Error
    // "WaitFor TSignal failed." when the wait itself fails.
    bool wait(int timeoutMs = kInfinite);
    void release();

    // Threads waiting for the lock now.
    int waiting() const;

private:
    void advance(); // the next ticket whose owner still waits gets its turn

    mutable std::mutex mutex_;
    std::condition_variable turn_;
    std::thread::id owner_;
    int depth_ = 0;
    uint64_t nextTicket_ = 0; // handed to the next waiter
    uint64_t serving_ = 0;    // the ticket whose turn it is
    std::set<uint64_t> abandoned_; // tickets whose waiters gave up
};

// Holds a TSignal for a scope; the lock is released before an error propagates.
class TSignalLock {
public:
    explicit TSignalLock(TSignal& signal) : signal_(signal) { signal_.wait(); }
    ~TSignalLock() { signal_.release(); }
    TSignalLock(const TSignalLock&) = delete;
    TSignalLock& operator=(const TSignalLock&) = delete;

private:
    TSignal& signal_;
};

} // namespace qx
