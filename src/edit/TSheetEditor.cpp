/*
 * Turns mouse presses, drags from the library, clipboard commands, editor answers and sheet
 * commands into changes to the project's current sheet. Each gesture's changes go into one named
 * history step. Most entry points call sync first, which drops gesture state when a different
 * sheet is shown. beginStep and endStep keep at most one step open. A step stays open from Press
 * to Release while moving or band-selecting, or until the editor of a newly created link or
 * comment answers (pendingEdit_). Offline, presses wire, select, move, add junctions, links and
 * comments; online, they run the prototype's click areas or open breakpoints. Editor dialogs are
 * queued for TakeRequests, and drawing feedback is kept in view_.
 */
#include "TSheetEditor.h"

#include "Cp1250.h"
#include "Error.h"
#include "TBod.h"
#include "TBreakpoint.h"
#include "TEditHistory.h"
#include "TElementProperties.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TKoment.h"
#include "TLibrary.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TPrototyp.h"
#include "TSchema.h"
#include "TTokens.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace qx {

namespace {

// Names of the history's steps.
constexpr std::string_view kStepEdit = "Úprava listu"_w;
constexpr std::string_view kStepMove = "Přesun"_w;
constexpr std::string_view kStepCopyMove = "Kopírování"_w;
constexpr std::string_view kStepWire = "Propojení"_w;
constexpr std::string_view kStepPaste = "Vložení"_w;
constexpr std::string_view kStepDelete = "Smazání"_w;
constexpr std::string_view kStepDrop = "Vložení modulu"_w;
constexpr std::string_view kStepReplace = "Záměna modulu"_w;
constexpr std::string_view kStepProperties = "Vlastnosti prvku"_w;
constexpr std::string_view kStepLink = "Úprava odkazu"_w;
constexpr std::string_view kStepFormat = "Formát odkazu"_w;
constexpr std::string_view kStepAlias = "Alias odkazu"_w;
constexpr std::string_view kStepRename = "Přejmenování odkazů"_w;
constexpr std::string_view kStepComment = "Úprava komentáře"_w;
constexpr std::string_view kStepNewSheet = "Nový list"_w;
constexpr std::string_view kStepDeleteSheet = "Smazání listu"_w;
constexpr std::string_view kStepRenameSheet = "Přejmenování listu"_w;
constexpr std::string_view kStepMoveSheet = "Přesun listu"_w;
constexpr std::string_view kStepTitle = "Rohové razítko"_w;
// The placeholder label for new links whose signal is not known.
constexpr std::string_view kUnknownLabel = "???";
constexpr std::string_view kEdit = "Upravit";

// The box is half-open and computed in 64 bits, so x + width cannot overflow. With x 10 and width
// 8, x 10 to 17 are inside.
bool inside(const TPrvek& object, int32_t x, int32_t y)
{
    return int64_t(object.x) <= x && x < int64_t(object.x) + object.width && int64_t(object.y) <= y
        && y < int64_t(object.y) + object.height;
}

// The object of a sheet list under (x, y) that the user sees on top: the
// last added of those that qualify.
template <class List, class Accept = bool (*)(const TPrvek&)>
auto lastInside(const List& list, int32_t x, int32_t y, Accept accept = [](const TPrvek&) { return true; })
    -> decltype(&*list.front())
{
    // Walks from the back, so where objects overlap the most recently added one wins.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (accept(**it) && inside(**it, x, y))
            return &**it;
    return nullptr;
}

// A copy of an element takes its items' aliases and values and its label
// choice; its pins are recorded as the copies of the original's, for the
// wires copied after it.
void copyElement(const TGrafPrvek& element, TGrafPrvek& copy, std::unordered_map<const TBod*, TBod*>& copies)
{
    // Items and pins are paired by index, up to the smaller of the two counts.
    for (std::size_t i = 0; i < element.items.size() && i < copy.items.size(); ++i) {
        const TItem& from = *element.items[i];
        TItem& to = *copy.items[i];
        to.SetAlias(from.alias);
        to.valueText = from.valueText;
        to.value = from.value;
        to.textEntry = from.textEntry;
    }
    copy.upperLabel = element.upperLabel;
    copy.lowerLabel = element.lowerLabel;
    // Each original pin is mapped to its copy, so wires copied later can be reconnected to the
    // copied element.
    for (std::size_t p = 0; p < element.pins.size() && p < copy.pins.size(); ++p)
        copies[element.pins[p].get()] = copy.pins[p].get();
}

// Nearest multiple of the grid (halfway rounds up).
int32_t roundGrid(int64_t v) { return int32_t(gridFloor(v + TPrvek::kGrid / 2)); }

// Follows target links starting at from's target; from itself is not tested. seen ends the walk if
// the chain loops.
bool reaches(const TBod& from, const TBod& to)
{
    std::unordered_set<const TBod*> seen;
    for (const TBod* o = from.target; o && seen.insert(o).second; o = o->target)
        if (o == &to)
            return true;
    return false;
}

// Pins are never selected by band, and DeleteSelection never deletes them.
bool selectable(const TPrvek& object) { return object.KindName() != "TPin"; }

// The press point (relative to the element) lies in the area, edges
// included, and its condition item's value in the area's range.
bool areaApplies(const TGrafPrvek& element, const TClickEvent& area, int64_t rx, int64_t ry)
{
    // The edges are inclusive, so a press on the right or bottom edge still applies.
    if (rx < area.left || rx > area.right || ry < area.top || ry > area.bottom)
        return false;
    if (area.condItem < 0)
        return true;
    // A condition item index past the element's items makes the area never apply.
    if (area.condItem >= int32_t(element.items.size()))
        return false;
    // CurrentValue can throw Error; pressOnline catches it per area.
    const int32_t v = element.items[std::size_t(area.condItem)]->CurrentValue();
    return area.condLow <= v && v <= area.condHigh;
}

// A pin's value for its hint; empty when it cannot be read now.
std::string hintValue(const TPin& pin)
{
    // A pin whose value cannot be formatted gets no hint instead of an error.
    try {
        return pin.item->FormattedValue();
    } catch (const Error&) {
        return {};
    }
}

} // namespace

TSheetEditor::TSheetEditor(TProjekt& project, TEditHistory& history) : project_(project), history_(history) {}

TSchema* TSheetEditor::Sheet() const { return project_.current; }

// Called first by most entry points. When the shown sheet changed, it closes any open step and
// resets every gesture flag and the view.
void TSheetEditor::sync()
{
    if (sheet_ == project_.current)
        return;
    // Another sheet is shown: what was going on belongs to the old one.
    if (stepOpen_)
        endStep();
    pendingEdit_ = nullptr;
    band_ = moving_ = ignoreNextUp_ = false;
    ticks_ = 0;
    view_ = {};
    sheet_ = project_.current;
}

// If a step is still waiting for a created object's editor, that step is closed and a new one
// opened. Otherwise a second begin joins the step already open.
void TSheetEditor::beginStep(const std::string& name)
{
    if (stepOpen_ && pendingEdit_) {
        // The created object's editor was never answered.
        pendingEdit_ = nullptr;
        endStep();
    }
    if (stepOpen_)
        return;
    history_.Begin(name);
    stepOpen_ = true;
}

// Does nothing when no step is open, so callers may end a step unconditionally.
void TSheetEditor::endStep()
{
    if (!stepOpen_)
        return;
    stepOpen_ = false;
    history_.End();
}

// Ends a move or band left from a previous gesture. It keeps the step open while an editor answer
// is pending, so LinkEdited or CommentEdited can add to it.
void TSheetEditor::endInteraction()
{
    if (moving_)
        stopMove();
    if (band_) {
        band_ = false;
        view_.band.reset();
    }
    if (!pendingEdit_)
        endStep();
}

// The object's position at request time is stored with the request.
void TSheetEditor::request(TEditorKind kind, TPrvek& object)
{
    requests_.push_back({ kind, &object, object.x, object.y });
}

// Hands over the queued requests and leaves the queue empty.
std::vector<TEditorRequest> TSheetEditor::TakeRequests() { return std::exchange(requests_, {}); }

// Hit testing.

TBod* TSheetEditor::WireAt(int32_t x, int32_t y) const
{
    TSchema* sheet = Sheet();
    // Wire objects with shown false cannot be hit.
    return sheet ? lastInside(sheet->wires, x, y, [](const TBod& wire) { return wire.shown; }) : nullptr;
}

TGrafPrvek* TSheetEditor::ElementAt(int32_t x, int32_t y) const
{
    TSchema* sheet = Sheet();
    return sheet ? lastInside(sheet->elements, x, y) : nullptr;
}

TKoment* TSheetEditor::CommentAt(int32_t x, int32_t y) const
{
    TSchema* sheet = Sheet();
    return sheet ? lastInside(sheet->comments, x, y) : nullptr;
}

// Wire objects take priority over elements, and elements over comments.
TPrvek* TSheetEditor::ObjectAt(int32_t x, int32_t y) const
{
    if (TBod* wire = WireAt(x, y))
        return wire;
    if (TGrafPrvek* element = ElementAt(x, y))
        return element;
    return CommentAt(x, y);
}

// Refuses joining an object to itself, and joining two non-link objects of the same signal kind.
// It also refuses when either end already reaches the other along its target chain.
bool TSheetEditor::Accepts(const TBod& from, const TBod& to)
{
    if (&from == &to)
        return false;
    if (!to.AsLink() && to.SignalKind() == from.SignalKind())
        return false;
    return !reaches(from, to) && !reaches(to, from);
}

TBod* TSheetEditor::InsertJunction(int32_t x, int32_t y)
{
    TSchema* sheet = Sheet();
    if (!sheet || WireAt(x, y) || ElementAt(x, y))
        return nullptr;
    int64_t px = x, py = y;
    // A coordinate at grid remainder 4 is stepped back by one before the later gridFloor(p + 4).
    if (gridMod(px) == 4)
        --px;
    if (gridMod(py) == 4)
        --py;
    for (TBod* from : sheet->wires) {
        TBod* to = from->target;
        // Only wires whose target is on this sheet are tested, and a link-to-link connection is
        // never split.
        if (!to || to->sheet != sheet || (from->AsLink() && to->AsLink()))
            continue;
        const double rx = from->AnchorX(), ry = from->AnchorY();
        const double sx = to->AnchorX(), sy = to->AnchorY();
        // l, a and b are squared lengths. If the point is farther from either end than the segment
        // is long, it is beyond the segment and skipped.
        const double l = (sx - rx) * (sx - rx) + (sy - ry) * (sy - ry);
        const double a = (px - rx) * (px - rx) + (py - ry) * (py - ry);
        const double b = (px - sx) * (px - sx) + (py - sy) * (py - sy);
        if (l <= 0 || l < a || l < b)
            continue;
        // Heron: the triangle's area from its sides, twice that over the
        // segment's length is the point's distance from the line.
        const double la = std::sqrt(l), aa = std::sqrt(a), ba = std::sqrt(b);
        const double s = (la + aa + ba) / 2;
        const double area = std::sqrt(std::max(0.0, s * (s - la) * (s - aa) * (s - ba)));
        // For example, segment (0,0)-(16,0) and point (8,3) give sides 16, 8.544 and 8.544 and
        // area 24. The distance is 2*24/16 = 3, which is within 4, so the wire is split.
        if (2 * area / la > 4)
            continue;
        // The new point is spliced in, first point to to and then from to point. keepAlive is
        // raised over both connects.
        TBod* point = sheet->AddPoint(int32_t(gridFloor(px + 4)), int32_t(gridFloor(py + 4)));
        point->keepAlive++;
        connect(*point, to);
        connect(*from, point);
        point->keepAlive--;
        return point;
    }
    return nullptr;
}

// States are tested last to first, so the result lists indices in descending order. A bound with
// an item is that item's value times the bound, over 100: low 50 with an item value of 200 gives
// 100. Unreadable or out-of-range items count as 0.
std::vector<std::size_t> TSheetEditor::StatePictures(const TGrafPrvek& element)
{
    std::vector<std::size_t> shown;
    const auto& states = element.prototype->states;
    auto value = [&](int32_t item) -> int64_t {
        if (item < 0 || item >= int32_t(element.items.size()))
            return 0;
        try {
            return element.items[std::size_t(item)]->CurrentValue();
        } catch (const Error&) {
            return 0;
        }
    };
    for (std::size_t i = states.size(); i-- > 0;) {
        const TStatePicture& state = states[i];
        const int64_t low = state.lowItem >= 0 ? value(state.lowItem) * state.low / 100 : state.low;
        const int64_t high = state.highItem >= 0 ? value(state.highItem) * state.high / 100 : state.high;
        const int64_t v = value(state.item);
        if (low <= v && v <= high)
            shown.push_back(i);
    }
    return shown;
}

// Mouse.

void TSheetEditor::Press(const TMouseEvent& event)
{
    sync();
    if (!Sheet())
        return;
    // A gesture left unfinished, such as one with no Release, is closed before the new press.
    endInteraction();
    // Online presses make no history step; errors only show a message.
    if (project_.online) {
        try {
            pressOnline(event);
        } catch (const Error& e) {
            project_.Events().Message(e.message());
        }
        return;
    }
    // Opened under a generic name; the handlers rename it to what the press actually did.
    beginStep(std::string(kStepEdit));
    try {
        if (event.button == TMouseButton::Right)
            pressRight(event);
        else
            pressLeft(event);
    } catch (const Error& e) {
        project_.Events().Message(e.message());
    }
    // The step stays open while a move, band or editor answer is pending, and Release, Tick or the
    // editor answer finish it.
    if (!moving_ && !band_ && !pendingEdit_)
        endStep();
}

void TSheetEditor::pressOnline(const TMouseEvent& event)
{
    if (event.button == TMouseButton::Right) {
        if (TBod* wire = WireAt(event.x, event.y))
            activate(*wire, false);
        else if (TGrafPrvek* element = ElementAt(event.x, event.y))
            activate(*element, false);
        return;
    }
    TGrafPrvek* element = ElementAt(event.x, event.y);
    if (!element)
        return;
    const TPrototyp& prototype = *element->prototype;
    const TModifiers& m = event.modifiers;
    const std::vector<TClickEvent>& list
        = m.alt ? prototype.altClick : m.ctrl ? prototype.ctrlClick : m.shift ? prototype.shiftClick : prototype.click;
    const int64_t rx = int64_t(event.x) - element->x, ry = int64_t(event.y) - element->y;
    const int32_t debugSwitch = prototype.debugSwitch;
    // Items flagged debugOnly are changed only when the prototype's debug switch item is set.
    const bool debugOn = debugSwitch >= 0 && debugSwitch < int32_t(element->items.size())
        && element->items[std::size_t(debugSwitch)]->CurrentValue() != 0;
    for (const TClickEvent& area : list) {
        // An unreadable condition skips its area; the others are still tried.
        try {
            if (!areaApplies(*element, area, rx, ry))
                continue;
        } catch (const Error& e) {
            project_.Events().Message(e.message());
            continue;
        }
        // Targets and expressions are paired by index; an out-of-range target is skipped, and an
        // error in one expression does not stop the rest.
        for (std::size_t i = 0; i < area.targets.size() && i < area.expressions.size(); ++i) {
            const int32_t target = area.targets[i];
            if (target < 0 || target >= int32_t(element->items.size()))
                continue;
            TItem& item = *element->items[std::size_t(target)];
            if (item.prototype->debugOnly && !debugOn)
                continue;
            try {
                item.StoreValue(evaluate(area.expressions[i], element->Resolver()));
            } catch (const Error& e) {
                project_.Events().Message(e.message());
            }
        }
    }
}

void TSheetEditor::pressLeft(const TMouseEvent& event)
{
    TSchema& sheet = *Sheet();
    const TModifiers& m = event.modifiers;
    view_.cursor = TCursorKind::Arrow;
    if (TBod* wire = WireAt(event.x, event.y)) {
        // While a wire is being drawn, clicking any wire object tries to end it there.
        if (sheet.wiring) {
            history_.Rename(std::string(kStepWire));
            connectWire(*wire);
            return;
        }
        if (TPin* pin = wire->AsPin()) {
            history_.Rename(std::string(kStepWire));
            // Alt on a connected pin detaches its target and goes on drawing from that target. Alt
            // on a pin with exactly one incoming wire detaches that wire and goes on from its
            // source. Otherwise drawing starts at the pin, dropping its current target.
            if (m.alt && pin->target) {
                TBod* next = pin->target;
                sheet.wiring = next;
                connect(*pin, nullptr);
            } else if (m.alt && pin->incoming.size() == 1) {
                TBod* in = pin->incoming.front();
                sheet.wiring = in;
                connect(*in, nullptr);
            } else {
                sheet.wiring = pin;
                if (pin->target)
                    connect(*pin, nullptr);
            }
            return;
        }
        // Alt on a point or link starts a wire from it without detaching anything.
        if (m.alt) {
            sheet.wiring = wire;
            return;
        }
        clickSelectable(*wire, m, event.x, event.y);
        return;
    }
    TPrvek* object = ElementAt(event.x, event.y);
    if (!object)
        object = CommentAt(event.x, event.y);
    if (object) {
        // While drawing a wire, clicks on elements and comments are ignored.
        if (!sheet.wiring)
            clickSelectable(*object, m, event.x, event.y);
        return;
    }
    if (m.ctrl) {
        Paste(event.x, event.y);
        return;
    }
    // Clicking near a wire on this sheet inserts a junction. If a wire is being drawn, it is
    // joined to the junction or the junction is removed again.
    if (TBod* point = InsertJunction(event.x, event.y)) {
        history_.Rename(std::string(kStepWire));
        if (sheet.wiring) {
            if (Accepts(*sheet.wiring, *point)) {
                connectWire(*point);
            } else {
                sheet.Delete(point);
                view_.cursor = TCursorKind::NotAllowed;
            }
        }
        return;
    }
    // An empty click while drawing adds a bend point and continues from it. The connection
    // direction follows connectWire's rule.
    if (sheet.wiring) {
        history_.Rename(std::string(kStepWire));
        TBod* from = sheet.wiring;
        TBod* point = sheet.AddPoint(event.x, event.y);
        point->keepAlive++;
        if (from->SignalKind())
            connect(*from, point);
        else
            connect(*point, from);
        point->keepAlive--;
        sheet.wiring = point;
        return;
    }
    // An empty click with nothing else to do starts a band selection that Release finishes.
    band_ = true;
    bandX_ = bandToX_ = event.x;
    bandY_ = bandToY_ = event.y;
    view_.band = TEditRect { event.x, event.y, 0, 0 };
}

void TSheetEditor::connectWire(TBod& to)
{
    TSchema& sheet = *Sheet();
    TBod* from = sheet.wiring;
    if (!Accepts(*from, to)) {
        view_.cursor = TCursorKind::NotAllowed;
        return;
    }
    // Wires run from inputs towards the signal's source, so that a net's
    // chain end is the output or link that drives it.
    if (from->SignalKind())
        connect(*from, &to);
    else
        connect(to, from);
    sheet.wiring = nullptr;
    view_.rubberWire = false;
}

void TSheetEditor::clickSelectable(TPrvek& object, const TModifiers& m, int32_t x, int32_t y)
{
    // Shift or alt toggles the object. Pressing an already selected object starts moving the
    // selection, as a copy when ctrl is held. Any other press makes the object the only selection.
    if (m.shift || m.alt) {
        object.SetSelected(!object.selected);
        return;
    }
    if (object.selected) {
        startMove(x, y, m.ctrl);
        return;
    }
    Sheet()->ClearSelection();
    object.SetSelected(true);
}

void TSheetEditor::pressRight(const TMouseEvent& event)
{
    TSchema& sheet = *Sheet();
    if (TPrvek* object = ObjectAt(event.x, event.y)) {
        activate(*object, false);
        return;
    }
    // Right-clicking empty space while drawing ends the wire in a new link.
    if (sheet.wiring) {
        endWireWithLink(event.x, event.y);
        return;
    }
    if (event.modifiers.ctrl) {
        history_.Rename(std::string(kStepLink));
        // The new link becomes the wiring start. pendingEdit_ keeps the step open until LinkEdited
        // answers, so creation and label are one step.
        TOdkaz* link = sheet.AddLink(event.x, event.y, std::string(kUnknownLabel), !event.modifiers.shift);
        sheet.wiring = link;
        pendingEdit_ = link;
        request(TEditorKind::LinkEditor, *link);
        return;
    }
    history_.Rename(std::string(kStepComment));
    // A new comment waits for CommentEditor the same way, with the step left open.
    TKoment* comment = sheet.AddComment(event.x, event.y, {});
    pendingEdit_ = comment;
    request(TEditorKind::CommentEditor, *comment);
}

void TSheetEditor::endWireWithLink(int32_t x, int32_t y)
{
    TSchema& sheet = *Sheet();
    TBod* from = sheet.wiring;
    history_.Rename(std::string(kStepWire));
    sheet.wiring = nullptr;
    view_.rubberWire = false;
    std::unordered_set<const TBod*> seen;
    if (from->SignalKind()) {
        // An input: a source link of the signal found upstream, or "???".
        std::string label(kUnknownLabel);
        for (TBod* o = from; o && seen.insert(o).second; o = o->incoming.empty() ? nullptr : o->incoming.front()) {
            if (const TPin* pin = o->AsPin()) {
                label = std::to_string(pin->item->value);
                break;
            }
            if (const TOdkaz* link = o->AsLink(); link && link->source) {
                label = link->label;
                break;
            }
        }
        TOdkaz* link = sheet.AddLink(x, y, label, true);
        connect(*from, link);
        return;
    }
    // An output: a definition named after what the wire leads to.
    std::string name = from->Name();
    // The walk does not stop early, so the last pin or target link along the chain names the
    // definition.
    for (TBod* o = from; o && seen.insert(o).second; o = o->target) {
        const TOdkaz* link = o->AsLink();
        if (o->AsPin() || (link && link->IsTarget()))
            name = o->Name();
    }
    // A taken name gets the smallest free numeric suffix: with "x" and "x1" defined, the name
    // becomes "x2".
    if (project_.links.FindDefinition(name)) {
        for (int n = 1;; ++n)
            if (!project_.links.FindDefinition(name + std::to_string(n))) {
                name += std::to_string(n);
                break;
            }
    }
    TOdkaz* link = sheet.AddLink(x, y, name, false);
    connect(*link, from);
}

// edit is false for a right-click and true for a double-click. For links it chooses between the
// menu and the editor.
void TSheetEditor::activate(TPrvek& object, bool edit)
{
    const bool online = project_.online;
    if (auto* element = dynamic_cast<TGrafPrvek*>(&object)) {
        request(TEditorKind::Properties, *element);
    } else if (auto* comment = dynamic_cast<TKoment*>(&object)) {
        if (!online)
            request(TEditorKind::CommentEditor, *comment);
    } else if (TOdkaz* link = static_cast<TBod&>(object).AsLink()) {
        if (!edit)
            request(TEditorKind::LinkMenu, *link);
        else if (link->CanEdit())
            request(TEditorKind::LinkEditor, *link);
    } else if (TPin* pin = static_cast<TBod&>(object).AsPin()) {
        if (online) {
            // Opens the breakpoint dialog only when the pin already has a breakpoint or one can be
            // added.
            if (!pin->breakpoint && !project_.AddBreakpoint(*pin)) {
                project_.Events().Message(std::string("Breakpointy vyčerpány."_w));
                return;
            }
            request(TEditorKind::BreakpointDialog, *pin);
            return;
        }
        history_.Rename(std::string(kStepWire));
        pin->Activate({});
    } else if (!online) {
        history_.Rename(std::string(kStepDelete));
        object.sheet->Delete(&object);
    }
}

void TSheetEditor::DoubleClick(const TMouseEvent& event)
{
    sync();
    if (!Sheet())
        return;
    if (moving_)
        stopMove();
    band_ = false;
    view_.band.reset();
    // The Release that follows a double-click is skipped.
    ignoreNextUp_ = true;
    TPrvek* object = ObjectAt(event.x, event.y);
    if (!object) {
        endStep();
        return;
    }
    beginStep(std::string(kStepEdit));
    try {
        activate(*object, true);
    } catch (const Error& e) {
        project_.Events().Message(e.message());
    }
    endStep();
}

void TSheetEditor::Move(const TMouseEvent& event)
{
    sync();
    if (!Sheet())
        return;
    // Each motion resets the quiet counter, and Tick applies the move only after kQuietTicks ticks
    // without motion.
    if (moving_) {
        curX_ = event.x;
        curY_ = event.y;
        ticks_ = 0;
        view_.timerRunning = true;
        updateOutlines();
        return;
    }
    if (band_) {
        bandToX_ = event.x;
        bandToY_ = event.y;
        // The rectangle is normalized, so dragging up or left still gives a positive width and
        // height.
        view_.band = TEditRect { std::min(bandX_, bandToX_), std::min(bandY_, bandToY_),
                                 std::abs(bandToX_ - bandX_), std::abs(bandToY_ - bandY_) };
        return;
    }
    hover(event);
}

void TSheetEditor::hover(const TMouseEvent& event)
{
    TSchema& sheet = *Sheet();
    view_.hint.clear();
    view_.cursor = TCursorKind::Arrow;
    TBod* wire = WireAt(event.x, event.y);
    if (project_.online) {
        // Online, hovering shows a pin's value, unless the pin is hidden online, or a link's name.
        if (TPin* pin = wire ? wire->AsPin() : nullptr) {
            if (!pin->HiddenOnline())
                view_.hint = hintValue(*pin);
        } else if (TOdkaz* link = wire ? wire->AsLink() : nullptr) {
            view_.hint = link->Name();
        }
        return;
    }
    // While drawing, a rubber wire follows the cursor, and the cursor shows whether the wire under
    // it would be accepted.
    if (sheet.wiring) {
        view_.rubberWire = true;
        view_.wireFromX = sheet.wiring->AnchorX();
        view_.wireFromY = sheet.wiring->AnchorY();
        view_.wireToX = event.x;
        view_.wireToY = event.y;
        if (wire)
            view_.cursor = Accepts(*sheet.wiring, *wire) ? TCursorKind::Cross : TCursorKind::NotAllowed;
        return;
    }
    view_.rubberWire = false;
    if (TPin* pin = wire ? wire->AsPin() : nullptr) {
        view_.cursor = TCursorKind::Cross;
        view_.hint = hintValue(*pin);
    } else if (wire) {
        const TModifiers& m = event.modifiers;
        view_.cursor = m.alt && !m.shift && !m.ctrl ? TCursorKind::Cross : TCursorKind::Arrow;
    }
}

void TSheetEditor::Release(const TMouseEvent& event)
{
    sync();
    if (!Sheet())
        return;
    if (ignoreNextUp_) {
        ignoreNextUp_ = false;
        return;
    }
    // Release applies the final offset and then closes the step that Press left open.
    if (moving_) {
        curX_ = event.x;
        curY_ = event.y;
        try {
            applyMove();
        } catch (const Error& e) {
            project_.Events().Message(e.message());
        }
        stopMove();
        endStep();
        return;
    }
    if (band_) {
        bandToX_ = event.x;
        bandToY_ = event.y;
        finishBand(event.modifiers);
        endStep();
    }
}

// Applies a move once the mouse has been still for kQuietTicks ticks, while the button is still
// held. The step stays open until Release.
void TSheetEditor::Tick()
{
    sync();
    if (!moving_ || !view_.timerRunning)
        return;
    if (++ticks_ < kQuietTicks)
        return;
    view_.timerRunning = false;
    try {
        applyMove();
    } catch (const Error& e) {
        project_.Events().Message(e.message());
    }
}

void TSheetEditor::startMove(int32_t x, int32_t y, bool copy)
{
    TSchema& sheet = *Sheet();
    // A copy-move replaces the clipboard with the selection and pastes it back at the selection's
    // top-left. pasteAt selects what it pasted, so the copy is what gets dragged.
    if (copy) {
        history_.Rename(std::string(kStepCopyMove));
        int64_t left = INT32_MAX, top = INT32_MAX;
        for (const TPrvek* object : sheet.selection) {
            left = std::min<int64_t>(left, object->x);
            top = std::min<int64_t>(top, object->y);
        }
        Copy();
        pasteAt(int32_t(left), int32_t(top));
    } else {
        history_.Rename(std::string(kStepMove));
    }
    // With nothing selected, no move starts.
    if (sheet.selection.empty())
        return;
    moving_ = true;
    refX_ = curX_ = x;
    refY_ = curY_ = y;
    ticks_ = 0;
    view_.timerRunning = true;
    updateOutlines();
}

void TSheetEditor::updateOutlines()
{
    view_.outlines.clear();
    if (!moving_)
        return;
    // The outlines show the offset rounded to the grid, as applyMove will apply it.
    const int32_t dx = roundGrid(int64_t(curX_) - refX_), dy = roundGrid(int64_t(curY_) - refY_);
    for (const TPrvek* object : Sheet()->selection)
        view_.outlines.push_back({ int32_t(int64_t(object->x) + dx), int32_t(int64_t(object->y) + dy), object->width,
                                   object->height });
}

void TSheetEditor::applyMove()
{
    TSchema& sheet = *Sheet();
    // ref advances by the applied offset, not to the cursor. A Tick followed by Release then
    // applies only what remains, and what remains rounds to zero when the cursor has not moved.
    const int32_t dx = roundGrid(int64_t(curX_) - refX_), dy = roundGrid(int64_t(curY_) - refY_);
    if (dx == 0 && dy == 0)
        return;
    const std::vector<TPrvek*> selected = sheet.selection;
    for (TPrvek* object : selected)
        object->Move(int32_t(std::clamp<int64_t>(int64_t(object->x) + dx, INT32_MIN / 2, INT32_MAX / 2)),
                     int32_t(std::clamp<int64_t>(int64_t(object->y) + dy, INT32_MIN / 2, INT32_MAX / 2)));
    refX_ += dx;
    refY_ += dy;
    updateOutlines();
}

void TSheetEditor::stopMove()
{
    moving_ = false;
    ticks_ = 0;
    view_.timerRunning = false;
    view_.outlines.clear();
}

void TSheetEditor::finishBand(const TModifiers& m)
{
    band_ = false;
    view_.band.reset();
    const int64_t left = std::min(bandX_, bandToX_), right = std::max(bandX_, bandToX_);
    const int64_t top = std::min(bandY_, bandToY_), bottom = std::max(bandY_, bandToY_);
    const std::vector<TPrvek*> objects = Sheet()->all;
    for (TPrvek* object : objects) {
        if (!selectable(*object))
            continue;
        const int64_t l = object->x, r = int64_t(object->x) + object->width;
        const int64_t t = object->y, b = int64_t(object->y) + object->height;
        // An object counts as touched when one of its vertical edges lies strictly inside the band
        // horizontally and one of its horizontal edges lies strictly inside it vertically. An
        // object larger than the band on both sides is not touched.
        const bool touched = ((left < l && l < right) || (left < r && r < right))
            && ((top < t && t < bottom) || (top < b && b < bottom));
        // Alt alone deselects touched objects, shift adds them, and no modifier replaces the
        // selection with them.
        if (m.alt && !m.shift) {
            if (touched)
                object->SetSelected(false);
        } else if (m.shift || m.alt) {
            if (touched)
                object->SetSelected(true);
        } else {
            object->SetSelected(touched);
        }
    }
}

// Drops every gesture, the pending editor answer and any wire being drawn, then closes the open
// step.
void TSheetEditor::Finish()
{
    sync();
    if (moving_)
        stopMove();
    band_ = false;
    view_.band.reset();
    ignoreNextUp_ = false;
    pendingEdit_ = nullptr;
    if (TSchema* sheet = Sheet()) {
        sheet->wiring = nullptr;
        view_.rubberWire = false;
    }
    endStep();
}

bool TSheetEditor::Undo()
{
    Finish();
    // Queued requests hold object pointers, and restoring can re-read sheets and make those
    // pointers stale.
    requests_.clear();
    return history_.Undo();
}

bool TSheetEditor::Redo()
{
    Finish();
    requests_.clear();
    return history_.Redo();
}

// Dragging from the library.

std::string TSheetEditor::DropRefusal(const TPrototyp& prototype) const
{
    // An empty string allows the drop; otherwise the text names the reason. Unique prototypes are
    // checked across every sheet and rare ones on this sheet only, followed by the global and
    // local exclude lists.
    TSchema* sheet = Sheet();
    if (!sheet)
        return "no sheet";
    if (project_.online)
        return "online";
    if (sheet->wiring)
        return "drawing a wire";
    auto anywhere = [&](auto&& matches) {
        for (const auto& s : project_.sheets)
            for (const auto& e : s->elements)
                if (matches(*e))
                    return true;
        return false;
    };
    auto here = [&](auto&& matches) {
        return std::any_of(sheet->elements.begin(), sheet->elements.end(), [&](const auto& e) { return matches(*e); });
    };
    auto same = [&](const TGrafPrvek& e) { return e.prototype == &prototype; };
    if (prototype.unique && anywhere(same))
        return "unique " + prototype.name;
    if (prototype.rare && here(same))
        return "rare " + prototype.name;
    for (const std::string& name : prototype.globalExclude)
        if (anywhere([&](const TGrafPrvek& e) { return e.prototype->name == name; }))
            return "global exclude " + name;
    for (const std::string& name : prototype.localExclude)
        if (here([&](const TGrafPrvek& e) { return e.prototype->name == name; }))
            return "local exclude " + name;
    return {};
}

bool TSheetEditor::DragOver(const TPrototyp& prototype, int32_t x, int32_t y)
{
    sync();
    view_.dropOutline.reset();
    if (!DropRefusal(prototype).empty()) {
        view_.cursor = TCursorKind::NotAllowed;
        return false;
    }
    view_.cursor = TCursorKind::Arrow;
    const int32_t w = prototype.symbol.width(), h = prototype.symbol.height();
    int64_t px = int64_t(x) - w / 2, py = int64_t(y) - h / 2;
    if (!prototype.pins.empty()) {
        // The outline is centred on the cursor and then shifted so the first pin lands on the
        // grid: px + mx is snapped and mx is taken off again.
        const int64_t mx = gridMod(prototype.pins.front().x()), my = gridMod(prototype.pins.front().y());
        px = gridFloor(px + mx + 4) - mx;
        py = gridFloor(py + my + 4) - my;
    } else {
        px = roundGrid(px);
        py = roundGrid(py);
    }
    view_.dropOutline = TEditRect { int32_t(px), int32_t(py), w, h };
    // Selecting the element under the cursor shows that Drop will replace it.
    if (TGrafPrvek* element = ElementAt(x, y); element && !element->selected) {
        Sheet()->ClearSelection();
        element->SetSelected(true);
    }
    return true;
}

void TSheetEditor::DragLeave() { view_.dropOutline.reset(); }

bool TSheetEditor::Drop(const std::string& typeName, int32_t x, int32_t y)
{
    sync();
    endInteraction();
    view_.dropOutline.reset();
    TSchema* sheet = Sheet();
    if (!sheet || project_.online)
        return false;
    const TPrototyp* prototype = project_.Library().find(typeName);
    // An unknown type name throws before any step is opened.
    if (!prototype)
        throw Error("Neznamy typ:" + typeName);
    if (!DropRefusal(*prototype).empty())
        return false;
    TGrafPrvek* old = ElementAt(x, y);
    beginStep(std::string(old && old->selected ? kStepReplace : kStepDrop));
    try {
        // Replacement puts the new element at the old one's position and matches items by name.
        // Alias and value text are copied. Pin connections move over: the old pin's target becomes
        // the new pin's, and each incoming wire is reconnected to the new pin.
        if (old && old->selected) {
            TGrafPrvek* fresh = sheet->AddElement(typeName, old->x, old->y);
            for (const auto& item : old->items) {
                TItem* target = fresh->FindItem(item->Name());
                if (!target)
                    continue;
                target->SetAlias(item->alias);
                target->SetValueText(item->valueText);
                if (target->pin && item->pin) {
                    TPin* oldPin = item->pin;
                    if (oldPin->target && oldPin->target != target->pin)
                        connect(*target->pin, oldPin->target);
                    // The list is copied before the loop, which reconnects the very wires it
                    // holds.
                    const std::vector<TBod*> incoming = oldPin->incoming;
                    for (TBod* in : incoming)
                        if (in != target->pin)
                            connect(*in, target->pin);
                }
            }
            sheet->Delete(old);
            project_.Events().SheetChanged(*sheet);
        } else {
            // A new element is centred on the drop point.
            sheet->AddElement(typeName, int32_t(int64_t(x) - prototype->symbol.width() / 2),
                              int32_t(int64_t(y) - prototype->symbol.height() / 2));
        }
    } catch (const Error& e) {
        project_.Events().Message(e.message());
    }
    endStep();
    return true;
}

// Clipboard.

void TSheetEditor::Copy()
{
    sync();
    TSchema* sheet = Sheet();
    if (!sheet)
        return;
    TSchema& clip = project_.Clipboard();
    // The clipboard is emptied even when nothing is selected.
    clip.Clear();
    if (sheet->selection.empty())
        return;
    // Copies are placed relative to the selection's top-left, so the clipboard starts at (0,0).
    int64_t left = INT64_MAX, top = INT64_MAX;
    for (const TPrvek* object : sheet->selection) {
        left = std::min<int64_t>(left, object->x);
        top = std::min<int64_t>(top, object->y);
    }
    auto place = [&](TPrvek& copy, const TPrvek& original) {
        copy.x = int32_t(original.x - left);
        copy.y = int32_t(original.y - top);
        copy.AfterMove();
    };
    std::unordered_map<const TBod*, TBod*> copies;
    for (TPrvek* object : sheet->selection) {
        if (auto* element = dynamic_cast<TGrafPrvek*>(object)) {
            TGrafPrvek* copy = clip.AddElement(*element->prototype, 0, 0);
            place(*copy, *element);
            copyElement(*element, *copy, copies);
        } else if (auto* comment = dynamic_cast<TKoment*>(object)) {
            TKoment* copy = clip.AddComment(0, 0, comment->Name());
            place(*copy, *comment);
        } else if (auto* wire = dynamic_cast<TBod*>(object)) {
            if (TOdkaz* link = wire->AsLink()) {
                TOdkaz* copy = clip.CopyLink(*link, int32_t(-left), int32_t(-top));
                copy->alias = link->alias;
                copies[link] = copy;
            } else if (!wire->AsPin()) {
                TBod* copy = clip.AddPoint(0, 0);
                place(*copy, *wire);
                copies[wire] = copy;
            }
        }
    }
    // Only connections with both ends copied are kept. Pins appear in the map through copyElement,
    // so wires to a copied element's pins survive.
    for (const auto& [original, copy] : copies)
        if (original->target) {
            auto it = copies.find(original->target);
            if (it != copies.end())
                connect(*copy, it->second);
        }
}

void TSheetEditor::Paste(int32_t x, int32_t y)
{
    sync();
    endInteraction();
    if (!Sheet() || project_.online)
        return;
    // The paste origin sits 16 left of and 24 above the cursor, floored to the grid and at least
    // 8. A cursor at x 10 gives gridFloor(-6), so 8 is used.
    const int32_t baseX = int32_t(std::max<int64_t>(gridFloor(int64_t(x) - 16), 8));
    const int32_t baseY = int32_t(std::max<int64_t>(gridFloor(int64_t(y) - 24), 8));
    beginStep(std::string(kStepPaste));
    try {
        pasteAt(baseX, baseY);
    } catch (const Error& e) {
        project_.Events().Message(e.message());
    }
    if (!moving_)
        endStep();
}

void TSheetEditor::pasteAt(int32_t baseX, int32_t baseY)
{
    TSchema& sheet = *Sheet();
    TSchema& clip = project_.Clipboard();
    sheet.ClearSelection();
    auto at = [](int64_t base, int32_t offset) {
        return int32_t(std::clamp<int64_t>(base + offset, INT32_MIN / 2, INT32_MAX / 2));
    };
    std::unordered_map<const TBod*, TBod*> copies;
    std::vector<TPrvek*> pasted;
    // Elements come first, so their pins are in copies before wires look for them.
    for (const auto& element : clip.elements) {
        TGrafPrvek* copy = sheet.AddElement(*element->prototype, at(baseX, element->x), at(baseY, element->y));
        copyElement(*element, *copy, copies);
        pasted.push_back(copy);
    }
    for (TBod* wire : clip.wires) {
        if (wire->AsPin())
            continue;
        TBod* copy;
        if (TOdkaz* link = wire->AsLink()) {
            TOdkaz* linkCopy = sheet.CopyLink(*link, baseX, baseY);
            linkCopy->SetAlias(link->alias);
            int32_t px = linkCopy->x, py = linkCopy->y;
            // A pasted link is snapped to its own position rule rather than simply offset.
            linkCopy->SnapPosition(px, py);
            linkCopy->Move(px, py);
            copy = linkCopy;
        } else {
            copy = sheet.AddPoint(at(baseX, wire->AnchorX()), at(baseY, wire->AnchorY()));
            // A pasted point keeps keepAlive raised until the connections below are made.
            copy->keepAlive++;
        }
        copies[wire] = copy;
        pasted.push_back(copy);
    }
    for (const auto& comment : clip.comments)
        pasted.push_back(sheet.AddComment(at(baseX, comment->x), at(baseY, comment->y), comment->Name()));
    for (TBod* wire : clip.wires) {
        if (!wire->target)
            continue;
        auto from = copies.find(wire), to = copies.find(wire->target);
        if (from != copies.end() && to != copies.end())
            connect(*from->second, to->second);
    }
    // Every non-pin, non-link clipboard wire was put into copies above, so this lookup always
    // finds it.
    for (TBod* wire : clip.wires)
        if (!wire->AsPin() && !wire->AsLink())
            copies[wire]->keepAlive--;
    for (TPrvek* object : pasted)
        object->SetSelected(true);
    sheet.SetModified(true);
}

void TSheetEditor::DeleteSelection()
{
    sync();
    TSchema* sheet = Sheet();
    if (!sheet || project_.online || sheet->selection.empty())
        return;
    // Any gesture in progress is finished first, so the deletion is a step of its own.
    Finish();
    beginStep(std::string(kStepDelete));
    while (!sheet->selection.empty()) {
        TPrvek* object = sheet->selection.back();
        // Unselectable objects are deselected and erased from the selection by hand, so each pass
        // of the loop shortens the selection.
        if (!selectable(*object)) {
            object->SetSelected(false);
            sheet->selection.erase(std::remove(sheet->selection.begin(), sheet->selection.end(), object),
                                   sheet->selection.end());
            continue;
        }
        sheet->Delete(object);
    }
    endStep();
}

// Editors' answers.

void TSheetEditor::ApplyProperties(TElementProperties& properties)
{
    sync();
    endInteraction();
    beginStep(std::string(kStepProperties));
    properties.Apply();
    endStep();
}

bool TSheetEditor::LinkEdited(TOdkaz& link, const std::string& text)
{
    sync();
    endInteraction();
    // A link just created by Press reuses the step still open from that press. Only edits of
    // existing links open a step here.
    const bool created = pendingEdit_ == &link;
    if (!created)
        beginStep(std::string(kStepLink));
    pendingEdit_ = nullptr;
    // A target link's new label is marked as one made by creation is: the
    // file keeps contribution links only for the operators creation lets
    // through, so "(run" becomes "?(run" now rather than at the next reading.
    const bool relabel = !project_.online && link.IsTarget() && !text.empty();
    const std::string entered = relabel ? TOdkaz::CreationLabel(text) : text;
    bool accepted = true;
    try {
        link.EditDone(entered);
    } catch (const Error& e) {
        project_.Events().Message(e.message());
        accepted = false;
    }
    link.Repaint();
    endStep();
    // false means EditDone threw and the message was shown.
    return accepted;
}

void TSheetEditor::CommentEdited(TKoment& comment, const std::string& text)
{
    sync();
    endInteraction();
    // A comment just created by Press reuses the step still open from that press.
    const bool created = pendingEdit_ == &comment;
    if (!created)
        beginStep(std::string(kStepComment));
    pendingEdit_ = nullptr;
    try {
        comment.EditDone(text);
    } catch (const Error& e) {
        project_.Events().Message(e.message());
    }
    endStep();
}

void TSheetEditor::ChooseLinkFormat(TOdkaz& link, std::size_t entry)
{
    sync();
    endInteraction();
    beginStep(std::string(kStepFormat));
    link.ChooseFormat(entry);
    endStep();
}

void TSheetEditor::SetLinkAlias(TOdkaz& link, const std::string& alias)
{
    sync();
    endInteraction();
    beginStep(std::string(kStepAlias));
    try {
        link.SetAlias(alias);
    } catch (const Error& e) {
        project_.Events().Message(e.message());
    }
    endStep();
}

void TSheetEditor::RenameLinks(const std::string& oldName, const std::string& newName)
{
    sync();
    endInteraction();
    beginStep(std::string(kStepRename));
    try {
        project_.links.Rename(oldName, newName);
    } catch (const Error& e) {
        project_.Events().Message(e.message());
    }
    endStep();
}

// Sheets.

TSchema* TSheetEditor::NewSheet()
{
    Finish();
    beginStep(std::string(kStepNewSheet));
    TSchema* sheet = project_.NewSheet();
    project_.modified = true;
    project_.Events().ModifiedChanged();
    endStep();
    return sheet;
}

void TSheetEditor::DeleteSheet(TSchema& sheet)
{
    Finish();
    beginStep(std::string(kStepDeleteSheet));
    project_.DeleteSheet(&sheet);
    project_.modified = true;
    project_.Events().ModifiedChanged();
    endStep();
    // sync runs last because deleting the sheet can change which sheet is shown.
    sync();
}

void TSheetEditor::RenameSheet(TSchema& sheet, const std::string& name)
{
    Finish();
    beginStep(std::string(kStepRenameSheet));
    try {
        sheet.SetName(name);
    } catch (const Error& e) {
        project_.Events().Message(e.message());
    }
    endStep();
}

void TSheetEditor::MoveSheet(TSchema& sheet, int direction)
{
    Finish();
    beginStep(std::string(kStepMoveSheet));
    project_.MoveSheet(&sheet, direction);
    endStep();
}

void TSheetEditor::SetTitleBlock(TSchema& sheet, const std::string& title, const std::string& author,
                                 const std::string& docnum, const std::string& revision)
{
    Finish();
    beginStep(std::string(kStepTitle));
    sheet.SetTitle(title);
    sheet.SetAuthor(author);
    sheet.SetDocnum(docnum);
    sheet.SetRevision(revision);
    endStep();
}

} // namespace qx
