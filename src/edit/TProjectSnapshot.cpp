/*
 * Captures a project's documents as data and puts them back. Take writes each sheet to text,
 * reusing a previous snapshot's string when the text is equal. It records the visible sheet and
 * the labels of each element. It also turns every link registry entry, link binding and
 * cross-sheet target into a Ref: a sheet index, an index, and a pin index. Restore first matches
 * the sheet count, then re-reads only the sheets whose text changed and reapplies the labels.
 * Last, a Resolver built on the restored sheets turns the Refs back into objects for reconnecting.
 * refsOf and Resolver must number objects the same way, through writtenOrder and the pin-free wire
 * list.
 */
#include "TProjectSnapshot.h"

#include "TBod.h"
#include "TGrafPrvek.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "TTokens.h"
#include "TextFile.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace qx {

namespace {

// The sheet's text. Writing puts the elements in element order; the sheet
// keeps its own order (the order of adding, which hit testing goes by).
std::string sheetText(TSchema& sheet)
{
    // The adding order is captured before Write, which puts sheet.elements into element order
    // while it writes.
    std::vector<const TGrafPrvek*> order;
    for (const auto& element : sheet.elements)
        order.push_back(element.get());
    std::vector<std::string> lines;
    sheet.Write(lines, "");
    std::unordered_map<const TGrafPrvek*, std::size_t> rank;
    for (std::size_t i = 0; i < order.size(); ++i)
        rank[order[i]] = i;
    // The ranks are distinct, so sorting by them puts the vector back into its adding order
    // exactly, and hit testing is unchanged by taking text.
    std::sort(sheet.elements.begin(), sheet.elements.end(),
              [&](const auto& a, const auto& b) { return rank.at(a.get()) < rank.at(b.get()); });
    return joinLines(lines);
}

// The elements as the text numbers them.
std::vector<TGrafPrvek*> writtenOrder(const TSchema& sheet)
{
    std::vector<TGrafPrvek*> order;
    for (const auto& element : sheet.elements)
        order.push_back(element.get());
    // The sort is stable, so elements that elementBefore does not order keep their adding order.
    // Resolver gets the same sequence from a sheet with the same contents.
    std::stable_sort(order.begin(), order.end(), [](const TGrafPrvek* a, const TGrafPrvek* b) { return elementBefore(*a, *b); });
    return order;
}

// Every wire object of the project and where it lies.
std::unordered_map<const TBod*, TProjectSnapshot::Ref> refsOf(const TProjekt& project)
{
    std::unordered_map<const TBod*, TProjectSnapshot::Ref> refs;
    for (std::size_t s = 0; s < project.sheets.size(); ++s) {
        const TSchema& sheet = *project.sheets[s];
        // k counts only wire objects that are not pins, so it matches the positions in Resolver's
        // points_ list, which skips pins the same way.
        int32_t k = 0;
        for (const TBod* wire : sheet.wires)
            if (!wire->AsPin())
                refs[wire] = { int32_t(s), k++, -1 };
        const std::vector<TGrafPrvek*> elements = writtenOrder(sheet);
        // A pin is addressed by its element's position in written order and its own position in
        // that element's pins.
        for (std::size_t e = 0; e < elements.size(); ++e)
            for (std::size_t p = 0; p < elements[e]->pins.size(); ++p)
                refs[elements[e]->pins[p].get()] = { int32_t(s), int32_t(e), int32_t(p) };
    }
    return refs;
}

// The inverse of refsOf, built once on the restored project. Each lookup returns nullptr when any
// part of a Ref is out of range, so the empty Ref {-1,-1,-1} and Refs to vanished objects both
// come back as null.
class Resolver {
public:
    explicit Resolver(TProjekt& project)
    {
        for (auto& sheet : project.sheets) {
            std::vector<TBod*> points;
            for (TBod* wire : sheet->wires)
                if (!wire->AsPin())
                    points.push_back(wire);
            points_.push_back(std::move(points));
            elements_.push_back(writtenOrder(*sheet));
        }
    }
    // For example, {1,3,-1} gives the fourth non-pin wire of sheet 1, and {1,3,2} gives the third
    // pin of that sheet's fourth element in written order.
    TBod* operator()(const TProjectSnapshot::Ref& ref) const
    {
        if (ref.sheet < 0 || ref.sheet >= int32_t(points_.size()))
            return nullptr;
        if (ref.pin < 0) {
            const auto& points = points_[std::size_t(ref.sheet)];
            return ref.index >= 0 && ref.index < int32_t(points.size()) ? points[std::size_t(ref.index)] : nullptr;
        }
        const auto& elements = elements_[std::size_t(ref.sheet)];
        if (ref.index < 0 || ref.index >= int32_t(elements.size()))
            return nullptr;
        const auto& pins = elements[std::size_t(ref.index)]->pins;
        // pin is non-negative on this path, so only the upper bound needs checking.
        return ref.pin < int32_t(pins.size()) ? pins[std::size_t(ref.pin)].get() : nullptr;
    }
    TOdkaz* link(const TProjectSnapshot::Ref& ref) const
    {
        TBod* object = (*this)(ref);
        return object ? object->AsLink() : nullptr;
    }

private:
    std::vector<std::vector<TGrafPrvek*>> elements_;
    std::vector<std::vector<TBod*>> points_;
};

} // namespace

// Texts are shared across any sheet position of previous, so a sheet that only moved in tab order
// still shares its string. Link state is stored as Refs, not pointers, so it survives a re-read.
TProjectSnapshot TProjectSnapshot::Take(TProjekt& project, const TProjectSnapshot* previous)
{
    TProjectSnapshot snap;
    for (std::size_t s = 0; s < project.sheets.size(); ++s) {
        // sheetText restores the element order, so taking a snapshot leaves the project as it was.
        std::string text = sheetText(*project.sheets[s]);
        std::shared_ptr<const std::string> shared;
        if (previous)
            for (const auto& old : previous->sheets)
                if (*old == text) {
                    shared = old;
                    break;
                }
        snap.sheets.push_back(shared ? shared : std::make_shared<const std::string>(std::move(text)));
    }
    // current keeps whatever SheetIndex gives; Restore shows a sheet only when the value is a
    // valid index.
    snap.current = project.SheetIndex(project.current);
    for (const auto& sheet : project.sheets) {
        std::vector<std::pair<int32_t, int32_t>> labels;
        for (const TGrafPrvek* element : writtenOrder(*sheet))
            labels.emplace_back(element->upperLabel, element->lowerLabel);
        snap.labels.push_back(std::move(labels));
    }

    const auto refs = refsOf(project);
    // A null object, or one not found among the wires, maps to the empty Ref, which Resolver turns
    // back into nullptr.
    auto refOf = [&](const TBod* object) {
        auto it = object ? refs.find(object) : refs.end();
        return it == refs.end() ? Ref {} : it->second;
    };
    // The three registries are stored in their own order, which Restore rebuilds as it is.
    for (const TOdkaz* link : project.links.sources)
        snap.sources.push_back(refOf(link));
    for (const TOdkaz* link : project.links.definitions)
        snap.definitions.push_back(refOf(link));
    for (const TOdkaz* link : project.links.contributions)
        snap.contributions.push_back(refOf(link));
    for (const auto& sheet : project.sheets)
        for (const TBod* wire : sheet->wires) {
            const bool crossSheet = wire->target && wire->target->sheet != wire->sheet;
            if (const TOdkaz* link = wire->AsLink()) {
                LinkState state;
                state.link = refOf(link);
                // A target is stored only for source links or cross-sheet targets. Other links
                // keep the empty target, and Restore leaves their target alone.
                if (link->source || crossSheet)
                    state.target = refOf(link->target);
                state.definition = refOf(link->definition);
                state.duplicate = link->duplicate;
                snap.links.push_back(state);
            } else if (crossSheet) {
                snap.crossTargets.emplace_back(refOf(wire), refOf(wire->target));
            }
        }
    return snap;
}

// When the texts are shared, comparing the pointers avoids comparing whole strings.
bool TProjectSnapshot::SameAs(const TProjectSnapshot& other) const
{
    if (sheets.size() != other.sheets.size())
        return false;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i] != other.sheets[i] && *sheets[i] != *other.sheets[i])
            return false;
    return sources == other.sources && definitions == other.definitions && contributions == other.contributions
        && links == other.links && crossTargets == other.crossTargets && labels == other.labels;
}

void TProjectSnapshot::Restore(TProjekt& project) const
{
    // Selections and wiring are cleared before any sheet is deleted or re-read, so neither keeps
    // an object that is about to change.
    for (auto& sheet : project.sheets) {
        sheet->ClearSelection();
        sheet->wiring = nullptr;
    }
    // Surplus sheets go from the end and missing ones are appended, so index s lines up with
    // sheets[s].
    while (project.sheets.size() > sheets.size())
        project.DeleteSheet(project.sheets.back().get());
    while (project.sheets.size() < sheets.size())
        project.NewSheet();
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        TSchema& sheet = *project.sheets[s];
        // A sheet whose text already matches is not re-read, so its objects and their pointers
        // remain.
        if (sheetText(sheet) == *sheets[s])
            continue;
        TTokens tokens(*sheets[s]);
        sheet.Read(tokens);
        project.Events().SheetRenamed(sheet);
        project.Events().SheetChanged(sheet);
    }

    // Labels come after the re-reads because the text cannot say that a label was cleared. Both
    // counts bound the loops.
    for (std::size_t s = 0; s < sheets.size() && s < labels.size(); ++s) {
        const std::vector<TGrafPrvek*> elements = writtenOrder(*project.sheets[s]);
        for (std::size_t e = 0; e < elements.size() && e < labels[s].size(); ++e)
            std::tie(elements[e]->upperLabel, elements[e]->lowerLabel) = labels[s][e];
    }

    // The Resolver is built only after every re-read and label update, so it indexes the objects
    // that now exist.
    const Resolver resolve(project);
    auto links = [&](const std::vector<Ref>& refs) {
        std::vector<TOdkaz*> list;
        for (const Ref& ref : refs)
            if (TOdkaz* link = resolve.link(ref))
                list.push_back(link);
        return list;
    };
    // Refs that no longer resolve to a link are dropped, so the registries may shrink.
    project.links.sources = links(sources);
    project.links.definitions = links(definitions);
    project.links.contributions = links(contributions);
    // The count is rebuilt from the restored marks: one for each link that is a duplicate and a
    // definition.
    project.links.duplicates = 0;
    for (const LinkState& state : this->links) {
        TOdkaz* link = resolve.link(state.link);
        if (!link)
            continue;
        link->duplicate = state.duplicate;
        if (link->duplicate && link->IsDefinition())
            ++project.links.duplicates;
        link->definition = resolve.link(state.definition);
        // This mirrors Take, where a target was stored only for a source link or a cross-sheet
        // target. connect runs only when the binding differs and would not point the link at
        // itself.
        if (link->source || state.target.sheet >= 0) {
            TBod* target = resolve(state.target);
            if (link->target != target && target != link)
                connect(*link, target);
        }
    }
    // Each stored pair is reconnected when both ends resolve, differ, and are not already linked.
    for (const auto& [from, to] : crossTargets) {
        TBod* object = resolve(from);
        TBod* target = resolve(to);
        if (object && target && object != target && object->target != target)
            connect(*object, target);
    }
    // An out-of-range index, such as -1, leaves the shown sheet unchanged.
    if (current >= 0 && current < int32_t(project.sheets.size()))
        project.ShowSheet(project.sheets[std::size_t(current)].get());
}

} // namespace qx
