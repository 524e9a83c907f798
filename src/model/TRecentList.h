#pragma once
// The recent-projects list: at most 20 distinct paths, newest first. When it
// is bound to the settings, every change is written there as section
// "LastOpened", keys "File0" ... "File19".

#include <cstddef>
#include <string>
#include <vector>

namespace qx {

class TSettingsFile;

class TRecentList {
public:
    static constexpr std::size_t kMaxEntries = 20;
    static constexpr const char* kSection = "LastOpened";

    // Takes the entries from the settings ("File0" ... "File19" in order,
    // empty ones skipped) and writes every later change there.
    void Bind(TSettingsFile* settings);

    // Puts the path at the top: the list is first trimmed to 19 entries,
    // then any other entry of the same text is removed.
    void Remember(const std::string& fileName);

    const std::vector<std::string>& Entries() const { return entries_; }

private:
    void store() const;

    std::vector<std::string> entries_;
    TSettingsFile* settings_ = nullptr;
};

} // namespace qx
