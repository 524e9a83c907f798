#include "TLinkRegistry.h"

#include "DocumentFiles.h"
#include "TOdkaz.h"
#include "TSchema.h"
#include "TModelEvents.h"

#include <algorithm>

namespace qx {

namespace {

TOdkaz* lastOf(const std::vector<TOdkaz*>& list) { return list.empty() ? nullptr : list.back(); }

// Links are mostly removed soon after they were added: look from the end.
bool erase(std::vector<TOdkaz*>& list, TOdkaz* link)
{
    auto it = std::find(list.rbegin(), list.rend(), link);
    if (it == list.rend())
        return false;
    list.erase(std::next(it).base());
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

const TLinkRegistry::Named* TLinkRegistry::named(const std::string& name) const
{
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &it->second;
}

void TLinkRegistry::reindex()
{
    byName_.clear();
    for (TOdkaz* s : sources)
        byName_[s->Name()].sources.push_back(s);
    for (TOdkaz* d : definitions)
        byName_[d->Name()].definitions.push_back(d);
    for (TOdkaz* c : contributions)
        byName_[c->Name()].contributions.push_back(c);
}

void TLinkRegistry::Add(TOdkaz& link)
{
    if (link.IsSource()) {
        const std::string name = link.Name();
        connect(link, FindDefinition(name));
        sources.push_back(&link);
        byName_[name].sources.push_back(&link);
    } else if (link.IsContribution()) {
        if (link.Name().empty())
            link.label = "?" + link.label;
        const std::string name = link.Name();
        link.definition = FindDefinition(name);
        contributions.push_back(&link);
        byName_[name].contributions.push_back(&link);
    } else {
        if (link.label.empty() || (link.label.front() != '?' && !TOdkaz::IsIdentStart(link.label.front())))
            link.label = "?" + link.label;
        Named& same = byName_[link.Name()];
        const bool taken = !same.definitions.empty();
        for (TOdkaz* other : same.definitions)
            setDuplicate(*other, true);
        setDuplicate(link, taken);
        if (!taken) {
            for (TOdkaz* s : same.sources)
                connect(*s, &link);
            for (TOdkaz* c : same.contributions)
                c->definition = &link;
        }
        definitions.push_back(&link);
        same.definitions.push_back(&link);
    }
    link.registered = true;
}

void TLinkRegistry::Remove(TOdkaz& link)
{
    link.registered = false;
    const std::string name = link.Name();
    auto it = byName_.find(name);
    std::vector<TOdkaz*> Named::*list = nullptr;
    if (erase(sources, &link))
        list = &Named::sources;
    else if (erase(contributions, &link)) {
        link.definition = nullptr;
        list = &Named::contributions;
    } else if (erase(definitions, &link))
        list = &Named::definitions;
    else
        return;
    if (it == byName_.end() || !erase(it->second.*list, &link)) {
        // The link's name changed while it was registered: index afresh.
        reindex();
        it = byName_.find(name);
    }
    if (list != &Named::definitions)
        return;
    setDuplicate(link, false);
    if (it == byName_.end())
        return;
    const Named& same = it->second;
    // The first definition in order is the one that stays bound.
    TOdkaz* remaining = same.definitions.empty() ? nullptr : same.definitions.front();
    if (same.definitions.size() == 1)
        setDuplicate(*remaining, false);
    for (TOdkaz* s : same.sources)
        connect(*s, remaining);
    for (TOdkaz* c : same.contributions)
        c->definition = remaining;
}

TOdkaz* TLinkRegistry::FindSource(const std::string& name) const
{
    const Named* n = named(name);
    return n ? lastOf(n->sources) : nullptr;
}

TOdkaz* TLinkRegistry::FindDefinition(const std::string& name) const
{
    const Named* n = named(name);
    return n ? lastOf(n->definitions) : nullptr;
}

TOdkaz* TLinkRegistry::FindContribution(const std::string& name) const
{
    const Named* n = named(name);
    return n ? lastOf(n->contributions) : nullptr;
}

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
    reindex();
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
    if (const Named* n = named(oldName))
        for (auto* list : { &n->sources, &n->definitions, &n->contributions })
            touched.insert(touched.end(), list->begin(), list->end());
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
    if (!touched.empty())
        reindex();
    for (TSchema* sheet : sheets)
        sheet->Events().SheetChanged(*sheet);
    return !touched.empty();
}

void TLinkRegistry::Clear()
{
    sources.clear();
    definitions.clear();
    contributions.clear();
    byName_.clear();
    duplicates = 0;
}

} // namespace qx
