#pragma once
// The library registry: owns every prototype. Look-ups go from the last entry
// to the first. Groups (the library window's tab pages) keep their modules in
// the order they were read.

#include "TPrototyp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class TLibrary {
public:
    static constexpr std::size_t kCapacity = 500;

    struct Group {
        std::string name;
        std::vector<TPrototyp*> modules;
    };

    TLibrary();
    TLibrary(const TLibrary&) = delete;
    TLibrary& operator=(const TLibrary&) = delete;

    // The registry of the running program.
    static TLibrary& global();

    // Takes ownership and appends; returns the prototype.
    TPrototyp* add(std::unique_ptr<TPrototyp> prototyp);
    // Removes and destroys a prototype (also from its group).
    void remove(const TPrototyp* prototyp);
    void clear();

    // From the last entry to the first: the prototype whose name or alias
    // equals the text; nullptr / -1 for none.
    TPrototyp* find(const std::string& name) const;
    int32_t indexOf(const std::string& name) const;

    // Sorts by name, locale-aware and case-sensitive.
    void sortByName();

    // The group named so (searched from the last); created at the end when
    // there is none.
    Group& group(const std::string& name);
    const std::vector<Group>& groups() const { return groups_; }

    std::size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    TPrototyp* at(std::size_t index) const { return list_[index].get(); }
    const std::vector<std::unique_ptr<TPrototyp>>& prototypes() const { return list_; }

private:
    std::vector<std::unique_ptr<TPrototyp>> list_;
    std::vector<Group> groups_;
};

} // namespace qx
