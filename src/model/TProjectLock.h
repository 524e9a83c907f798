#pragma once
// The lock against two editors of one project file: Qt's lock file beside
// it ("NAME.qpr" -> "NAME.qpr.lock"), held while the project is open. A lock
// left by a process that has died on this host is taken over; a lock of a
// live process is never taken over however old it is (the stale-lock time
// is switched off, so that age alone never counts). The holder (host, process, program) is read for the
// message that offers the project read-only.
//
// The window, on opening: Acquire(); Held -> ok; HeldByOther -> ask
// OtherEditorText() as a Yes/No question, Yes opens with project.readOnly
// set (after TProjekt::Open), No cancels. Release on close, and a new lock
// for the new name after "Uložit jako".

#include <QLockFile>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qx {

class TProjectLock {
public:
    static constexpr std::string_view kSuffix = ".lock";

    enum class Result { Held, HeldByOther, Failed };

    struct Holder {
        std::string host;    // empty when unknown
        int64_t process = 0; // its process id, 0 when unknown
        std::string program;
    };

    // No lock taken yet.
    TProjectLock() = default;
    ~TProjectLock();
    TProjectLock(const TProjectLock&) = delete;
    TProjectLock& operator=(const TProjectLock&) = delete;

    // Takes the lock of the project file (Windows-1250 name), releasing any
    // held before. Never waits.
    Result Acquire(const std::string& fileName);
    void Release();
    bool Held() const { return lock_ && lock_->isLocked(); }

    // Who holds the lock after HeldByOther.
    const Holder& Other() const { return other_; }
    // "Projekt " FILE " právě upravuje jiný program (počítač HOST, proces
    // PID). Otevřít jen pro čtení?"
    std::string OtherEditorText() const;
    // The reason after Failed.
    const std::string& Error() const { return error_; }

    static std::string LockFileName(const std::string& fileName) { return fileName + std::string(kSuffix); }

private:
    std::unique_ptr<QLockFile> lock_;
    std::string fileName_;
    Holder other_;
    std::string error_;
};

} // namespace qx
