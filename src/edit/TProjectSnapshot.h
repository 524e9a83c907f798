#pragma once
// The state of a project's documents as data: the text of every sheet in tab
// order, which sheet is visible, and what the texts cannot say about links
// (the order of the three registries, the definition each source and each
// contribution is bound to, the duplicate marks, label items cleared). Restoring re-reads only the
// sheets whose text differs and then puts the link bindings back exactly, so
// every object pointer into a re-read sheet is stale afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class TBod;
class TProjekt;

class TProjectSnapshot {
public:
    // Where a wire object lies: sheet index, and the index among the sheet's
    // points and links (pin < 0) or the element index and pin index.
    struct Ref {
        int32_t sheet = -1;
        int32_t index = -1;
        int32_t pin = -1;
        bool operator==(const Ref&) const = default;
    };
    struct LinkState {
        Ref link;
        Ref target;     // a source link's binding or any cross-sheet target
        Ref definition; // a contribution's definition
        bool duplicate = false;
        bool operator==(const LinkState&) const = default;
    };

    // Writes every sheet; the sheets keep the order of their elements. Texts
    // equal to those of `previous` share its storage.
    static TProjectSnapshot Take(TProjekt& project, const TProjectSnapshot* previous = nullptr);
    // Brings the project back to the snapshot. Selections, the wiring state
    // and the clipboard sheet are not part of it.
    void Restore(TProjekt& project) const;

    // The same documents and bindings.
    bool SameAs(const TProjectSnapshot& other) const;

    std::vector<std::shared_ptr<const std::string>> sheets;
    int32_t current = -1;
    std::vector<Ref> sources, definitions, contributions;
    std::vector<LinkState> links;
    std::vector<std::pair<Ref, Ref>> crossTargets; // other wire objects with a target on another sheet
    // Upper and lower label item of every element, by sheet in text order:
    // the text cannot say that a label the module defines was cleared.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> labels;
};

} // namespace qx
