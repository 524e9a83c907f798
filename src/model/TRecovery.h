#pragma once
// The recovery copy of a project with unsaved changes: the whole project
// text, written every interval beside the project file ("NAME.qpr" ->
// "NAME.qpr.autosave") or, for a project bound to no file, in the start
// directory ("unnamed.qpr.autosave"). It is written like a saved file
// (saveFile, a temporary file renamed into place) but without a backup, so
// neither the project file nor its backup is ever written. Saving and
// closing without saving remove it; at open a copy at least as new as the
// file is offered back.
//
// The window owns the timer and calls Tick with the time; Tick writes only
// when the project has unsaved changes and the interval has passed since
// the changes began or since the last copy. Nothing is written for a
// project opened read-only (its copy would be the other editor's).

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace qx {

class TFileSystem;
class TProjekt;
class TSettingsFile;

class TRecovery {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::string_view kSuffix = ".autosave";
    static constexpr std::string_view kUnnamed = "unnamed.qpr";
    // The setting in quorix.ini: [Recovery] Interval=seconds (0: no copies;
    // others at least 10 s).
    static constexpr std::string_view kSettingSection = "Recovery";
    static constexpr std::string_view kSettingKey = "Interval";
    static constexpr std::chrono::seconds kDefaultInterval { 120 };
    static constexpr std::chrono::seconds kShortestInterval { 10 };

    explicit TRecovery(TProjekt& project);

    void ReadSettings(const TSettingsFile& settings);
    void WriteSettings(TSettingsFile& settings) const;

    // The recovery copy of a project file (empty: a project bound to no file).
    static std::filesystem::path PathFor(const std::string& fileName, const std::filesystem::path& startDir);
    std::filesystem::path Path() const;

    // Writes the copy when it is due (see above). Returns whether a copy was
    // written; a failure is the error text in `lastError` and is tried
    // again at the next interval.
    bool Tick(Clock::time_point now);
    // Writes the copy at once. Returns the error text, empty on success.
    std::string WriteNow(Clock::time_point now = Clock::now());

    // The project was saved, or is being closed without saving: removes the
    // copies written for it (under its present and any earlier name).
    void Discard();

    // A recovery copy of the file exists and is at least as new as the file
    // (or the file has gone).
    static bool Pending(TFileSystem& fs, const std::string& fileName, const std::filesystem::path& startDir);
    // "Byla nalezena automaticky uložená verze projektu " NAME ". Obnovit?"
    static std::string QuestionText(const std::string& fileName);

    // Opens a project for the window: when a pending copy exists and the
    // user agrees (TModelEvents::Question), the copy is read in its place
    // as a modified project bound to the file name; otherwise the file is
    // opened. Read-only (another editor holds the lock, see TProjectLock)
    // the file is opened with project.readOnly set and nothing is offered:
    // a copy beside it is the other editor's. Returns the error text, empty
    // on success.
    std::string Open(const std::string& fileName, bool readOnly = false);
    // Reads the copy as a modified project bound to the file name (empty:
    // unbound). Returns the error text.
    std::string Restore(const std::string& fileName);

    std::chrono::seconds interval = kDefaultInterval; // 0: no copies
    std::string lastError;

private:
    TProjekt& project_;
    std::filesystem::path written_; // the last copy written, if any
    bool dirty_ = false;
    Clock::time_point since_ {};
};

} // namespace qx
