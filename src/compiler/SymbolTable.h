#pragma once
// The symbol record of the assembler and the tables made of it: the label
// table, an element's public table, a sheet's local table, the project's
// global table and the fixup lists. Tables are searched from the most
// recently added entry backwards; adding never replaces an entry.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qx {

class AsmItem;

struct TSymbol {
    std::string name;       // in a fixup record: the label name or expression text
    AsmItem* item = nullptr; // set only for symbols that stand for an item
    int32_t value = 0;      // label address, constant, or in a fixup the patch address
    int32_t bitOffset = -1; // -1 when none
};

class SymbolTable {
public:
    void add(TSymbol symbol);
    // The most recently added entry of that name (exact, case-sensitive), or nullptr.
    const TSymbol* find(const std::string& name) const;
    TSymbol* find(const std::string& name);
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    void clear();

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    // Oldest first.
    const std::vector<TSymbol>& entries() const { return entries_; }
    TSymbol& back() { return entries_.back(); }

private:
    std::vector<TSymbol> entries_;
    std::unordered_map<std::string, std::size_t> latest_; // name -> index of its newest entry
};

} // namespace qx
