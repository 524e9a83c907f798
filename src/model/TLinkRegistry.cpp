#include "TLinkRegistry.h"

#include "DocumentFiles.h"
#include "TOdkaz.h"
#include "TSchema.h"
#include "TModelEvents.h"

#include <algorithm>

namespace qx {

namespace {

TOdkaz* findLast(const std::vector<TOdkaz*>& list, const std::string& name)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->Name() == name)
            return *it;
    return nullptr;
}

bool erase(std::vector<TOdkaz*>& list, TOdkaz* link)
{
    auto it = std::find(list.begin(), list.end(), link);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

std::ptrdiff_t indexOf(const std::vector<TOdkaz*>& list, const TOdkaz* link)
{
    auto it = std::find(list.begin(), list.end(), link);
    return it == list.end() ? -1 : it - list.begin();
}

} // namespace

void TLinkRegistry::setDuplicate(TOdkaz& link, bool flag)
{
    if (link.duplicate == flag)
        return;
    link.duplicate = flag;
    duplicates += flag ? 1 : -1;
    link.Repaint();
}

void TLinkRegistry::Add(TOdkaz& link)
{
    if (link.IsSource()) {
        connect(link, FindDefinition(link.Name()));
        sources.push_back(&link);
    } else if (link.IsContribution()) {
        if (link.Name().empty())
            link.label = "?" + link.label;
        link.definition = FindDefinition(link.Name());
        contributions.push_back(&link);
    } else {
        if (link.label.empty() || (link.label.front() != '?' && !TOdkaz::IsIdentStart(link.label.front())))
            link.label = "?" + link.label;
        const std::string name = link.Name();
        bool taken = false;
        for (TOdkaz* other : definitions)
            if (other->Name() == name) {
                taken = true;
                setDuplicate(*other, true);
            }
        setDuplicate(link, taken);
        if (!taken) {
            for (TOdkaz* s : sources)
                if (s->Name() == name)
                    connect(*s, &link);
            for (TOdkaz* c : contributions)
                if (c->Name() == name)
                    c->definition = &link;
        }
        definitions.push_back(&link);
    }
    link.registered = true;
}

void TLinkRegistry::Remove(TOdkaz& link)
{
    link.registered = false;
    if (erase(sources, &link))
        return;
    if (erase(contributions, &link)) {
        link.definition = nullptr;
        return;
    }
    if (!erase(definitions, &link))
        return;
    setDuplicate(link, false);
    const std::string name = link.Name();
    int count = 0;
    TOdkaz* remaining = nullptr;
    for (auto it = definitions.rbegin(); it != definitions.rend(); ++it)
        if ((*it)->Name() == name) {
            ++count;
            remaining = *it;
        }
    if (count == 1)
        setDuplicate(*remaining, false);
    for (TOdkaz* s : sources)
        if (s->Name() == name)
            connect(*s, remaining);
    for (TOdkaz* c : contributions)
        if (c->Name() == name)
            c->definition = remaining;
}

TOdkaz* TLinkRegistry::FindSource(const std::string& name) const { return findLast(sources, name); }
TOdkaz* TLinkRegistry::FindDefinition(const std::string& name) const { return findLast(definitions, name); }
TOdkaz* TLinkRegistry::FindContribution(const std::string& name) const { return findLast(contributions, name); }

void TLinkRegistry::Sort()
{
    auto byAnchor = [](const TOdkaz* a, const TOdkaz* b) {
        if (a->AnchorX() != b->AnchorX())
            return a->AnchorX() < b->AnchorX();
        return a->AnchorY() < b->AnchorY();
    };
    std::stable_sort(sources.begin(), sources.end(), byAnchor);
    std::stable_sort(definitions.begin(), definitions.end(), byAnchor);
    std::stable_sort(contributions.begin(), contributions.end(), byAnchor);
}

TOdkaz* TLinkRegistry::Source(TOdkaz& link) const
{
    TOdkaz* found = FindDefinition(link.Name());
    return found ? found : &link;
}

TOdkaz* TLinkRegistry::Target(TOdkaz& link) const
{
    TOdkaz* found = FindSource(link.Name());
    return found ? found : &link;
}

TOdkaz* TLinkRegistry::Next(TOdkaz& link) const
{
    const std::string name = link.Name();
    const std::ptrdiff_t at = indexOf(sources, &link);
    const auto count = std::ptrdiff_t(sources.size());
    for (std::ptrdiff_t i = at + 1; i < count; ++i)
        if (sources[std::size_t(i)]->Name() == name)
            return sources[std::size_t(i)];
    for (TOdkaz* c : contributions)
        if (c->Name() == name)
            return c;
    for (std::ptrdiff_t i = 0; i <= at; ++i)
        if (sources[std::size_t(i)]->Name() == name)
            return sources[std::size_t(i)];
    return &link;
}

TOdkaz* TLinkRegistry::Previous(TOdkaz& link) const
{
    const std::string name = link.Name();
    const std::ptrdiff_t at = indexOf(sources, &link);
    const auto count = std::ptrdiff_t(sources.size());
    for (std::ptrdiff_t i = at - 1; i >= 0; --i)
        if (sources[std::size_t(i)]->Name() == name)
            return sources[std::size_t(i)];
    for (auto it = contributions.rbegin(); it != contributions.rend(); ++it)
        if ((*it)->Name() == name)
            return *it;
    for (std::ptrdiff_t i = count - 1; i >= std::max<std::ptrdiff_t>(at, 0); --i)
        if (sources[std::size_t(i)]->Name() == name)
            return sources[std::size_t(i)];
    return &link;
}

TOdkaz* TLinkRegistry::NextDuplicate(TOdkaz& link) const
{
    const std::string name = link.Name();
    const std::ptrdiff_t at = indexOf(definitions, &link);
    const auto count = std::ptrdiff_t(definitions.size());
    for (std::ptrdiff_t k = 1; k <= count; ++k) {
        TOdkaz* candidate = definitions[std::size_t((at + k) % count)];
        if (candidate->Name() == name)
            return candidate;
    }
    return &link;
}

std::vector<std::string> TLinkRegistry::FindLinkNames() const
{
    std::vector<std::string> names;
    for (const TOdkaz* d : definitions)
        names.push_back(d->Name());
    for (const TOdkaz* s : sources) {
        const std::string name = s->Name();
        const char c = name.empty() ? '0' : name.front();
        if (TOdkaz::IsIdentStart(c) || TOdkaz::IsOperatorChar(c) || c == '?')
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

TOdkaz* TLinkRegistry::FindLink(const std::string& name) const
{
    if (TOdkaz* found = FindDefinition(name))
        return found;
    if (TOdkaz* found = FindSource(name))
        return found;
    return FindContribution(name);
}

bool TLinkRegistry::Rename(const std::string& oldName, const std::string& newName)
{
    if (newName.empty() || newName == oldName)
        return false;
    checkStorableText(newName);
    std::vector<TOdkaz*> touched;
    for (auto* list : { &sources, &definitions, &contributions })
        for (TOdkaz* link : *list)
            if (link->Name() == oldName)
                touched.push_back(link);
    for (TOdkaz* link : touched) {
        const char op = link->OperatorChar();
        link->label = op ? std::string(1, op) + newName : newName;
        link->sheet->SetModified(true);
        link->UpdateSize();
    }
    std::vector<TSchema*> sheets;
    for (TOdkaz* link : touched)
        if (std::find(sheets.begin(), sheets.end(), link->sheet) == sheets.end())
            sheets.push_back(link->sheet);
    for (TSchema* sheet : sheets)
        sheet->Events().SheetChanged(*sheet);
    return !touched.empty();
}

void TLinkRegistry::Clear()
{
    sources.clear();
    definitions.clear();
    contributions.clear();
    duplicates = 0;
}

} // namespace qx
