/*
 * Ties a TProjekt to its recovery copy and its file lock. The constructor's timer calls Tick every
 * kCheckMs, and starts only when the recovery's interval is positive. Lock decides whether and how
 * the next file opens. Saved moves the lock after a save under a new name. Closing drops the lock
 * and, unless told to keep it, the recovery copy of unsaved work.
 */
#include "TProjectGuard.h"

#include "TProjekt.h"

#include <QTimer>

namespace qx {

TProjectGuard::TProjectGuard(TProjekt& project, const TSettingsFile& settings, QObject* parent)
    : QObject(parent), project_(project), recovery_(project)
{
    recovery_.ReadSettings(settings);
    timer_ = new QTimer(this);
    timer_->setInterval(kCheckMs);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(TRecovery::Clock::now()); });
    if (recovery_.interval.count() > 0)
        timer_->start();
}

TProjectGuard::~TProjectGuard() = default;

bool TProjectGuard::Lock(const std::string& fileName, bool& readOnly)
{
    readOnly = false;
    auto lock = std::make_unique<TProjectLock>();
    // With locking off the case is treated as Failed, but nothing is reported and no lock is kept,
    // so the file opens writable.
    switch (locking ? lock->Acquire(fileName) : TProjectLock::Result::Failed) {
    case TProjectLock::Result::Held:
        break;
    case TProjectLock::Result::HeldByOther:
        // Declining returns before Closing, so the present project and its lock are untouched.
        if (!ask || !ask(lock->OtherEditorText()))
            return false;
        readOnly = true;
        lock.reset();
        break;
    case TProjectLock::Result::Failed:
        // A directory where no lock file can be made (a read-only medium)
        // still opens; the reason is shown.
        if (status && locking)
            status(lock->Error());
        lock.reset();
        break;
    }
    // The present project is given up only once the open is decided; lockedFile_ stays empty
    // whenever no lock is held.
    Closing();
    lock_ = std::move(lock);
    lockedFile_ = lock_ ? fileName : std::string();
    return true;
}

std::string TProjectGuard::Open(const std::string& fileName, bool readOnly)
{
    return recovery_.Open(fileName, readOnly);
}

void TProjectGuard::Saved()
{
    recovery_.Discard();
    // Unnamed projects and saves under the locked name keep the present lock.
    if (project_.fileName.empty() || project_.fileName == lockedFile_)
        return;
    auto lock = std::make_unique<TProjectLock>();
    if (lock->Acquire(project_.fileName) == TProjectLock::Result::Held) {
        lock_ = std::move(lock);
        lockedFile_ = project_.fileName;
    } else {
        // If the new name cannot be locked, the old lock is still released, so lockedFile_ never
        // names a file that is not held.
        lock_.reset();
        lockedFile_.clear();
    }
}

void TProjectGuard::Closing(bool keepCopy)
{
    if (project_.Unsaved() && !keepCopy)
        recovery_.Discard();
    lock_.reset();
    lockedFile_.clear();
}

bool TProjectGuard::OfferUnnamed()
{
    // An empty file name stands for the unnamed project's copy in the start directory.
    if (!TRecovery::Pending(project_.FileSystem(), std::string(), project_.startDir))
        return false;
    if (!ask || !ask(TRecovery::QuestionText(std::string(TRecovery::kUnnamed))))
        return false;
    Closing();
    const std::string error = recovery_.Restore(std::string());
    if (!error.empty() && status)
        status(error);
    return error.empty();
}

void TProjectGuard::Tick(TRecovery::Clock::time_point now)
{
    // Only a failed tick with an error text reaches the status line.
    if (!recovery_.Tick(now) && !recovery_.lastError.empty() && status)
        status(recovery_.lastError);
}

} // namespace qx
