#include "TRecovery.h"

#include "Cp1250.h"
#include "DocumentFiles.h"
#include "Error.h"
#include "TFileSystem.h"
#include "TModelEvents.h"
#include "TProjekt.h"
#include "TSettingsFile.h"
#include "TTokens.h"
#include "TextFile.h"

#include <algorithm>

namespace qx {

namespace {

constexpr std::string_view kQuestionStart = "Byla nalezena automaticky uložená verze projektu "_w;
constexpr std::string_view kQuestionEnd = ". Obnovit?";
constexpr std::string_view kCaption = "Quorix";

} // namespace

TRecovery::TRecovery(TProjekt& project) : project_(project) {}

void TRecovery::ReadSettings(const TSettingsFile& settings)
{
    const int32_t seconds = settings.ReadInteger(std::string(kSettingSection), std::string(kSettingKey),
                                                 int32_t(kDefaultInterval.count()));
    interval = seconds <= 0 ? std::chrono::seconds(0) : std::max(std::chrono::seconds(seconds), kShortestInterval);
}

void TRecovery::WriteSettings(TSettingsFile& settings) const
{
    settings.WriteInteger(std::string(kSettingSection), std::string(kSettingKey), int32_t(interval.count()));
}

std::filesystem::path TRecovery::PathFor(const std::string& fileName, const std::filesystem::path& startDir)
{
    if (fileName.empty())
        return startDir / (std::string(kUnnamed) + std::string(kSuffix));
    // Longer than the file's name and never ending in the backup's
    // extension: it can be neither of them.
    return textPath(fileName + std::string(kSuffix));
}

std::filesystem::path TRecovery::Path() const { return PathFor(project_.fileName, project_.startDir); }

bool TRecovery::Tick(Clock::time_point now)
{
    if (project_.readOnly || interval.count() == 0 || !project_.Unsaved()) {
        dirty_ = false;
        return false;
    }
    if (!dirty_) { // the changes begin: the first copy is due one interval later
        dirty_ = true;
        since_ = now;
        return false;
    }
    if (now - since_ < interval)
        return false;
    since_ = now;
    lastError = WriteNow(now);
    return lastError.empty();
}

std::string TRecovery::WriteNow(Clock::time_point now)
{
    if (project_.readOnly)
        return {};
    const std::filesystem::path path = Path();
    try {
        std::vector<std::string> lines;
        project_.Write(lines);
        saveFile(project_.FileSystem(), path, std::nullopt, joinLines(lines));
    } catch (const Error& e) {
        return e.message();
    }
    // Saved as another name meanwhile: the copy under the old name goes.
    if (!written_.empty() && written_ != path) {
        try {
            project_.FileSystem().Remove(written_);
        } catch (const Error&) {
        }
    }
    written_ = path;
    dirty_ = true;
    since_ = now;
    return {};
}

void TRecovery::Discard()
{
    TFileSystem& fs = project_.FileSystem();
    for (const std::filesystem::path& path : { written_, Path() }) {
        if (path.empty())
            continue;
        try {
            if (fs.Exists(path))
                fs.Remove(path);
        } catch (const Error&) {
        }
    }
    written_.clear();
    dirty_ = false;
}

bool TRecovery::Pending(TFileSystem& fs, const std::string& fileName, const std::filesystem::path& startDir)
{
    const auto copyTime = fs.ModificationTime(PathFor(fileName, startDir));
    if (!copyTime)
        return false;
    if (fileName.empty())
        return true;
    const auto fileTime = fs.ModificationTime(textPath(fileName));
    return !fileTime || *copyTime >= *fileTime;
}

std::string TRecovery::QuestionText(const std::string& fileName)
{
    return std::string(kQuestionStart) + fileName + std::string(kQuestionEnd);
}

std::string TRecovery::Open(const std::string& fileName, bool readOnly)
{
    if (!readOnly && Pending(project_.FileSystem(), fileName, project_.startDir)
        && project_.Events().Question(QuestionText(fileName), std::string(kCaption)))
        return Restore(fileName);
    written_.clear();
    dirty_ = false;
    std::string error = project_.Open(fileName);
    project_.readOnly = readOnly && error.empty();
    return error;
}

std::string TRecovery::Restore(const std::string& fileName)
{
    const std::filesystem::path copy = PathFor(fileName, project_.startDir);
    project_.Close();
    std::string error;
    try {
        TTokens tokens(readTextFile(project_.FileSystem(), pathText(copy)));
        tokens.fileName = pathText(copy);
        project_.ReadBlock(tokens);
    } catch (const Error& e) {
        error = e.message();
    }
    if (!error.empty())
        return error;
    project_.SetFileName(fileName);
    project_.fileTime = fileName.empty() ? std::string() : fileTimeText(project_.FileSystem(), fileName);
    project_.modified = true;
    project_.Events().ModifiedChanged();
    // The copy stays until the project is saved or closed without saving.
    written_ = copy;
    dirty_ = false;
    return {};
}

} // namespace qx
