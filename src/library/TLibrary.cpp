#include "TLibrary.h"

#include "Cp1250.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace qx {

TLibrary::TLibrary()
{
    list_.reserve(kCapacity);
}

TLibrary& TLibrary::global()
{
    static TLibrary library;
    return library;
}

TPrototyp* TLibrary::add(std::unique_ptr<TPrototyp> prototyp)
{
    list_.push_back(std::move(prototyp));
    return list_.back().get();
}

void TLibrary::remove(const TPrototyp* prototyp)
{
    for (Group& g : groups_)
        std::erase(g.modules, prototyp);
    auto it = std::find_if(list_.begin(), list_.end(), [&](const auto& p) { return p.get() == prototyp; });
    if (it != list_.end())
        list_.erase(it);
}

void TLibrary::clear()
{
    groups_.clear();
    list_.clear();
}

int32_t TLibrary::indexOf(const std::string& name) const
{
    for (std::size_t i = list_.size(); i-- > 0;)
        if (list_[i]->answersTo(name))
            return int32_t(i);
    return -1;
}

TPrototyp* TLibrary::find(const std::string& name) const
{
    int32_t i = indexOf(name);
    return i < 0 ? nullptr : list_[std::size_t(i)].get();
}

void TLibrary::sortByName()
{
    QCollator collator(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    collator.setCaseSensitivity(Qt::CaseSensitive);
    std::vector<std::pair<QString, std::unique_ptr<TPrototyp>>> keyed;
    keyed.reserve(list_.size());
    for (auto& p : list_) {
        QString key = toUnicode(p->name);
        keyed.emplace_back(std::move(key), std::move(p));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        int c = collator.compare(a.first, b.first);
        if (c == 0)
            return a.first < b.first; // distinct names that collate alike keep a fixed order
        return c < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        list_[i] = std::move(keyed[i].second);
}

TLibrary::Group& TLibrary::group(const std::string& name)
{
    for (std::size_t i = groups_.size(); i-- > 0;)
        if (groups_[i].name == name)
            return groups_[i];
    groups_.push_back(Group { name, {} });
    return groups_.back();
}

} // namespace qx
