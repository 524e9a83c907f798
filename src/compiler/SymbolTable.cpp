#include "SymbolTable.h"

namespace qx {

void SymbolTable::add(TSymbol symbol)
{
    latest_[symbol.name] = entries_.size();
    entries_.push_back(std::move(symbol));
}

const TSymbol* SymbolTable::find(const std::string& name) const
{
    auto it = latest_.find(name);
    return it == latest_.end() ? nullptr : &entries_[it->second];
}

TSymbol* SymbolTable::find(const std::string& name)
{
    auto it = latest_.find(name);
    return it == latest_.end() ? nullptr : &entries_[it->second];
}

void SymbolTable::clear()
{
    entries_.clear();
    latest_.clear();
}

} // namespace qx
