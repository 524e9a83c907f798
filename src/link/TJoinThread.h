#pragma once
// A QThread whose end is joined through a mutex of the standard library as
// well as through QThread::wait. Qt's own hand-over at the end of a thread
// happens inside Qt, where ThreadSanitizer cannot see it; with the join below
// everything the thread did before its end happens, as far as any checker
// can tell, before Join returns, so that its results can be read and the
// object destroyed without a reported race.

#include <QThread>

#include <mutex>

namespace qx {

class TJoinThread : public QThread {
public:
    // Waits for the thread to end (returns at once when it never started).
    void Join()
    {
        wait();
        std::lock_guard guard(end_);
    }

protected:
    // The thread's work.
    virtual void body() = 0;

private:
    void run() final
    {
        body();
        std::lock_guard guard(end_);
    }

    std::mutex end_;
};

} // namespace qx
