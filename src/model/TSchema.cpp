#include "TSchema.h"

#include "Cp1250.h"
#include "DocumentFiles.h"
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
#include "TSchemaReader.h"
#include "TItem.h"
#include "TTokens.h"
#include "TextFile.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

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
    checkStorableText(text);
    if (text == "{")
        throw Error(std::string("Název listu nemůže být {"_w));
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
    Events().ObjectAdded(*element);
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
    Events().ObjectAdded(*p);
    return p;
}

TOdkaz* TSchema::AddLink(int32_t ax, int32_t ay, const std::string& label, bool source)
{
    checkStorableText(label);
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
    return AdoptLink(std::move(owned));
}

TOdkaz* TSchema::AdoptLink(std::unique_ptr<TOdkaz> owned)
{
    TOdkaz* link = owned.get();
    wires.push_back(link);
    ownedWires_.push_back(std::move(owned));
    if (!clipboard)
        project->links.Add(*link);
    link->SetShown(true);
    Events().ObjectAdded(*link);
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
    return AdoptLink(std::move(owned));
}

TKoment* TSchema::AddComment(int32_t px, int32_t py, const std::string& text)
{
    TKoment* comment = comments.emplace_back(std::make_unique<TKoment>(*this)).get();
    comment->x = px;
    comment->y = py;
    comment->SetText(text);
    comment->SetShown(true);
    Events().ObjectAdded(*comment);
    return comment;
}

void TSchema::Delete(TPrvek* object)
{
    if (!object)
        return;
    Events().ObjectRemoving(*object);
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

void TSchema::Write(std::vector<std::string>& lines, const std::string& prefix)
{
    std::stable_sort(elements.begin(), elements.end(),
        [](const auto& a, const auto& b) { return elementBefore(*a, *b); });
    const bool online = project->online;

    lines.push_back(prefix + "scheme " + writtenText(name) + "{");
    for (std::size_t e = 0; e < elements.size(); ++e) {
        const TGrafPrvek& element = *elements[e];
        lines.push_back(prefix + " module[" + std::to_string(e) + "]=" + writtenText(element.prototype->name) + "("
                        + std::to_string(element.x) + "," + std::to_string(element.y) + "){");
        for (std::size_t i = 0; i < element.items.size(); ++i) {
            const TItem& item = *element.items[i];
            std::string line = prefix + "  item " + writtenText(item.Name());
            if (!item.alias.empty())
                line += ":" + writtenText(item.alias);
            if (int32_t(i) == element.upperLabel)
                line += "/=";
            else if (int32_t(i) == element.lowerLabel)
                line += "\\=";
            else
                line += "=";
            line += writtenText(online ? item.FormattedValue() : item.valueText);
            lines.push_back(std::move(line));
        }
        lines.push_back(prefix + " }");
    }

    // Points (junction points and links) are numbered in list order; pins
    // are named by their element and item.
    std::vector<const TBod*> points;
    std::unordered_map<const TBod*, std::size_t> pointIndex;
    for (const TBod* wire : wires)
        if (wire->KindName() != "TPin") {
            pointIndex.emplace(wire, points.size());
            points.push_back(wire);
        }
    std::unordered_map<const TGrafPrvek*, std::size_t> elementIndex;
    for (std::size_t e = 0; e < elements.size(); ++e)
        elementIndex.emplace(elements[e].get(), e);
    auto onThisSheet = [&](const TBod* target) {
        if (!target || target->sheet != this)
            return false;
        const TPin* pin = target->AsPin();
        return pin ? elementIndex.count(pin->element) != 0 : pointIndex.count(target) != 0;
    };
    auto targetText = [&](const TBod* target, bool quotedPin) {
        if (const TPin* pin = target->AsPin())
            return "pin[" + std::to_string(elementIndex.at(pin->element)) + ":"
                + (quotedPin ? "\"" + pin->Name() + "\"" : writtenText(pin->Name())) + "]";
        return "point[" + std::to_string(pointIndex.at(target)) + "]";
    };

    for (std::size_t k = 0; k < points.size(); ++k) {
        const TBod* point = points[k];
        std::string line = prefix + " point[" + std::to_string(k) + "]=";
        if (const TOdkaz* link = point->AsLink()) {
            line += "\"" + link->label + "\":" + (link->source ? "3" : "4");
            if (link->format != 0)
                line += (link->format > 0 ? "+" : "-") + std::to_string(std::abs(int64_t(link->format)));
            if (!link->alias.empty())
                line += "=" + writtenText(link->alias);
        }
        lines.push_back(line + "(" + std::to_string(point->AnchorX()) + "," + std::to_string(point->AnchorY()) + ")");
    }
    for (std::size_t k = 0; k < points.size(); ++k)
        if (onThisSheet(points[k]->target))
            lines.push_back(prefix + " point[" + std::to_string(k) + "]->" + targetText(points[k]->target, true));
    for (std::size_t e = 0; e < elements.size(); ++e)
        for (const auto& pin : elements[e]->pins)
            if (onThisSheet(pin->target))
                lines.push_back(prefix + " pin[" + std::to_string(e) + ":" + writtenText(pin->Name()) + "]->"
                                + targetText(pin->target, false));
    for (const auto& comment : comments) {
        lines.push_back(prefix + " remark(" + std::to_string(comment->x) + "," + std::to_string(comment->y) + "){");
        for (const std::string& line : comment->lines)
            lines.push_back(prefix + "  >" + line);
        lines.push_back(prefix + " }");
    }
    lines.push_back(prefix + " title " + title);
    lines.push_back(prefix + " author " + author);
    lines.push_back(prefix + " docnum " + docnum);
    lines.push_back(prefix + " revision " + revision);
    lines.push_back(prefix + "}");
}

void TSchema::Read(TTokens& tokens)
{
    TSchemaReader(*this, tokens).Read();
}

std::string TSchema::Save(const std::string& requested)
{
    const std::string file = withDefaultExtension(requested, kExtension);
    std::string error = storableTextError(file);
    if (error.empty()) {
        try {
            fileName = file;
            SetName(shortFileName(file).substr(0, kMaxNameLength));
            StatusMessage(std::string("Ukládá se "_w) + file);
            std::vector<std::string> lines;
            Write(lines, "");
            saveFile(project->FileSystem(), textPath(file), textPath(backupFileName(file, kBackupExtension)),
                     joinLines(lines));
        } catch (const Error& e) {
            error = e.message();
        }
    }
    if (!error.empty()) {
        StatusMessage(std::string("Chyba při ukládání souboru "_w) + file);
        return error;
    }
    SetModified(false);
    StatusMessage(std::string("Uloženo."_w));
    return {};
}

std::string TSchema::Load(const std::string& file)
{
    StatusMessage(std::string("Načítá se "_w) + file);
    TTokens tokens;
    std::string error;
    try {
        tokens = TTokens(readTextFile(project->FileSystem(), file));
        tokens.fileName = file;
    } catch (const Error& e) {
        error = e.message();
    }
    if (error.empty()) {
        fileName = file;
        name = shortFileName(file).substr(0, kMaxNameLength);
        Events().SheetRenamed(*this);
        try {
            Read(tokens);
        } catch (const Error& e) {
            error = locatedError(tokens, e.message());
        }
    }
    SetModified(false);
    if (!error.empty()) {
        // What is left must not be saved over the file by a plain save.
        fileName.clear();
        StatusMessage(std::string("Chyba při načítání souboru "_w) + file);
        return error;
    }
    StatusMessage(std::string("Načteno."_w));
    return {};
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
