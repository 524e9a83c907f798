#include "TSchema.h"

#include "Error.h"
#include "TBod.h"
#include "TGrafPrvek.h"
#include "TKoment.h"
#include "TLibrary.h"
#include "TModelEvents.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TPrototyp.h"

#include <algorithm>

namespace qx {

namespace {

template <class T>
void eraseOwned(std::vector<std::unique_ptr<T>>& list, const TPrvek* object)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == object; });
    if (it != list.end())
        list.erase(it);
}

} // namespace

bool elementBefore(const TPrvek& a, const TPrvek& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    return a.y < b.y;
}

TSchema::TSchema(TProjekt& owner, bool isClipboard) : project(&owner), clipboard(isClipboard)
{
    elements.reserve(300);
    wires.reserve(2000);
    comments.reserve(200);
}

TSchema::~TSchema() { Clear(); }

TModelEvents& TSchema::Events() const { return project->Events(); }

void TSchema::SetName(const std::string& text)
{
    if (text == name)
        return;
    name = text;
    if (title.empty())
        title = text;
    Events().SheetRenamed(*this);
    SetModified(true);
}

namespace {
void setField(TSchema& sheet, std::string& field, const std::string& text)
{
    if (field == text)
        return;
    field = text;
    sheet.SetModified(true);
}
} // namespace

void TSchema::SetTitle(const std::string& text) { setField(*this, title, text); }
void TSchema::SetAuthor(const std::string& text) { setField(*this, author, text); }
void TSchema::SetDocnum(const std::string& text) { setField(*this, docnum, text); }
void TSchema::SetRevision(const std::string& text) { setField(*this, revision, text); }

void TSchema::SetModified(bool flag)
{
    const bool changed = flag != modified;
    modified = flag;
    if (clipboard)
        return;
    if (flag)
        project->SheetModified();
    if (changed)
        Events().ModifiedChanged();
}

void TSchema::StatusMessage(const std::string& text) { Events().Status(text); }

TGrafPrvek* TSchema::AddElement(const TPrototyp& prototype, int32_t px, int32_t py)
{
    TGrafPrvek* element = elements.emplace_back(std::make_unique<TGrafPrvek>(*this, prototype)).get();
    try {
        element->Create(px, py);
    } catch (...) {
        Delete(element);
        throw;
    }
    return element;
}

TGrafPrvek* TSchema::AddElement(const std::string& typeName, int32_t px, int32_t py)
{
    const TPrototyp* prototype = project->Library().find(typeName);
    if (!prototype)
        throw Error("Unknown module type:" + typeName);
    TGrafPrvek* element = AddElement(*prototype, px, py);
    if (prototype->name != typeName) {
        try {
            element->ApplyAlias(typeName);
        } catch (...) {
            Delete(element);
            throw;
        }
    }
    return element;
}

TBod* TSchema::AddPoint(int32_t ax, int32_t ay)
{
    auto point = std::make_unique<TBod>(*this);
    TBod* p = point.get();
    p->autoDelete = true;
    p->width = p->height = TBod::kSize;
    wires.push_back(p);
    ownedWires_.push_back(std::move(point));
    p->Move(int32_t(int64_t(ax) - 4), int32_t(int64_t(ay) - 4));
    p->SetShown(true);
    return p;
}

TOdkaz* TSchema::AddLink(int32_t ax, int32_t ay, const std::string& label, bool source)
{
    auto owned = std::make_unique<TOdkaz>(*this, source, source ? label : TOdkaz::CreationLabel(label));
    TOdkaz* link = owned.get();
    const TTextMeasurer& measurer = project->Measurer();
    link->width = measurer.TextWidth(link->DisplayText()) + 9;
    link->height = std::max(measurer.TextHeight(), int32_t(9));
    int32_t px = int32_t(source ? int64_t(ax) + 5 - link->width : int64_t(ax) - 4);
    int32_t py = int32_t(int64_t(ay) - link->height / 2);
    link->SnapPosition(px, py);
    link->x = px;
    link->y = py;
    wires.push_back(link);
    ownedWires_.push_back(std::move(owned));
    if (!clipboard)
        project->links.Add(*link);
    link->SetShown(true);
    return link;
}

TOdkaz* TSchema::CopyLink(const TOdkaz& original, int32_t dx, int32_t dy)
{
    auto owned = std::make_unique<TOdkaz>(*this, original.source, original.label);
    TOdkaz* link = owned.get();
    link->format = original.format;
    link->width = original.width;
    link->height = original.height;
    link->x = int32_t(int64_t(original.x) + dx);
    link->y = int32_t(int64_t(original.y) + dy);
    wires.push_back(link);
    ownedWires_.push_back(std::move(owned));
    if (!clipboard)
        project->links.Add(*link);
    link->SetShown(true);
    return link;
}

TKoment* TSchema::AddComment(int32_t px, int32_t py, const std::string& text)
{
    TKoment* comment = comments.emplace_back(std::make_unique<TKoment>(*this)).get();
    comment->x = px;
    comment->y = py;
    comment->SetText(text);
    comment->SetShown(true);
    return comment;
}

void TSchema::Delete(TPrvek* object)
{
    if (!object)
        return;
    object->Detach();
    if (auto* element = dynamic_cast<TGrafPrvek*>(object)) {
        eraseOwned(elements, element);
    } else if (auto* pin = dynamic_cast<TPin*>(object)) {
        eraseOwned(pin->element->pins, pin);
    } else if (dynamic_cast<TBod*>(object)) {
        eraseOwned(ownedWires_, object);
    } else if (dynamic_cast<TKoment*>(object)) {
        eraseOwned(comments, object);
    }
}

void TSchema::Clear()
{
    while (!elements.empty())
        Delete(elements.back().get());
    while (!ownedWires_.empty())
        Delete(ownedWires_.back().get());
    while (!comments.empty())
        Delete(comments.back().get());
    wiring = nullptr;
}

void TSchema::ClearSelection()
{
    const std::vector<TPrvek*> selected = selection;
    for (TPrvek* object : selected)
        object->SetSelected(false);
    // While printing the objects keep their flags; the list is emptied anyway.
    for (TPrvek* object : selection)
        object->selected = false;
    selection.clear();
}

void TSchema::SortElements()
{
    auto before = [](const TPrvek* a, const TPrvek* b) { return elementBefore(*a, *b); };
    std::stable_sort(elements.begin(), elements.end(),
        [&](const auto& a, const auto& b) { return before(a.get(), b.get()); });
    std::stable_sort(all.begin(), all.end(), before);
}

void TSchema::RefreshValues()
{
    for (auto it = wires.rbegin(); it != wires.rend(); ++it)
        if (TOdkaz* link = (*it)->AsLink()) {
            link->UpdateSize();
            link->Repaint();
        }
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        (*it)->Repaint();
}

int32_t TSchema::ElementIndex(const TGrafPrvek* element) const
{
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (elements[i].get() == element)
            return int32_t(i);
    return -1;
}

int32_t TSchema::Index() const { return project->SheetIndex(this); }

bool TSchema::IsVisible() const { return project->current == this; }

} // namespace qx
