#include "TRecentList.h"

#include "TSettingsFile.h"

#include <algorithm>

namespace qx {

namespace {
std::string key(std::size_t index) { return "File" + std::to_string(index); }
} // namespace

void TRecentList::Bind(TSettingsFile* settings)
{
    settings_ = settings;
    entries_.clear();
    if (!settings_)
        return;
    for (std::size_t i = 0; i < kMaxEntries; ++i) {
        std::string path = settings_->ReadString(kSection, key(i));
        if (!path.empty())
            entries_.push_back(std::move(path));
    }
}

void TRecentList::Remember(const std::string& fileName)
{
    if (entries_.size() > kMaxEntries - 1)
        entries_.resize(kMaxEntries - 1);
    entries_.insert(entries_.begin(), fileName);
    entries_.erase(std::remove(entries_.begin() + 1, entries_.end(), fileName), entries_.end());
    store();
}

void TRecentList::store() const
{
    if (!settings_)
        return;
    for (std::size_t i = 0; i < kMaxEntries; ++i) {
        if (i < entries_.size())
            settings_->WriteString(kSection, key(i), entries_[i]);
        else
            settings_->DeleteKey(kSection, key(i));
    }
}

} // namespace qx
