#pragma once
// What keeps the open project's work safe for the main window: the recovery
// copy written by a timer while there are unsaved changes (TRecovery), and
// the lock against a second editor (TProjectLock). The window calls Lock
// before it gives up the present project for another file, Open to read it
// (through the recovery question), Saved after every successful save, and
// Closing before the project is closed or replaced.

#include "TProjectLock.h"
#include "TRecovery.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QTimer;

namespace qx {

class TProjekt;
class TSettingsFile;

class TProjectGuard : public QObject {
    Q_OBJECT
public:
    // How often the timer asks whether a copy is due (the interval itself is
    // the recovery's setting).
    static constexpr int kCheckMs = 5000;

    TProjectGuard(TProjekt& project, const TSettingsFile& settings, QObject* parent = nullptr);
    ~TProjectGuard() override;

    // Off for a run that only looks at a project (a screenshot): no lock is
    // taken, so a project open in an editor can be looked at too.
    bool locking = true;

    // The Yes/No question (Windows-1250 text) and the status line.
    std::function<bool(const std::string& text)> ask;
    std::function<void(const std::string& text)> status;

    // Takes the lock of the file about to be opened. Held by another editor:
    // asks whether to open it read-only; false when the user cancels (the
    // present project and its lock stay as they are). On true the present
    // project has been given up (Closing) and readOnly says how to open.
    bool Lock(const std::string& fileName, bool& readOnly);
    // Opens the file through the recovery question. Returns the error text.
    std::string Open(const std::string& fileName, bool readOnly);
    // A save succeeded: the recovery copy goes; after "Uložit jako" the lock
    // moves to the new name.
    void Saved();
    // The project is about to be closed or replaced: unsaved changes left
    // (closing without saving) take their recovery copy along, unless
    // keepCopy (the user asked to save and the save failed: the copy is the
    // work's last place); the lock goes.
    void Closing(bool keepCopy = false);
    // At start: a recovery copy of an unnamed project in the start directory
    // is offered back ("Obnovit?"); true when it was restored.
    bool OfferUnnamed();
    // One timer tick (tests call it with their own time).
    void Tick(TRecovery::Clock::time_point now);

    TRecovery& Recovery() { return recovery_; }
    const TProjectLock* Lock() const { return lock_.get(); }
    QTimer* Timer() const { return timer_; }

private:
    TProjekt& project_;
    TRecovery recovery_;
    std::unique_ptr<TProjectLock> lock_;
    std::string lockedFile_;
    QTimer* timer_;
};

} // namespace qx
