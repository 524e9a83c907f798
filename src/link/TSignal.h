#pragma once
// The port's lock: an unnamed, initially unowned mutex that one thread may
// take more than once (as the operating system's mutexes allow).

#include <chrono>
#include <mutex>

namespace qx {

class TSignal {
public:
    static constexpr int kInfinite = -1;

    // Waits for the lock; true when obtained, false on time-out. Raises Error
    // "WaitFor TSignal failed." when the wait itself fails.
    bool wait(int timeoutMs = kInfinite);
    void release();

private:
    std::recursive_timed_mutex mutex_;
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
