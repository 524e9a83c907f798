#pragma once
// Guards the recursive queries of nets and items (signal queries, effective
// types, current values, addresses) against cycles: a query that re-enters
// itself for the same object on the same thread answers its default instead
// of recursing for ever. Feedback loops through elements are ordinary
// diagrams, so such cycles do occur.

#include <algorithm>
#include <utility>
#include <vector>

namespace qx {

enum class Query {
    Kind, Size, Low, High, Format, Value, Address,
    ItemFormat, ItemSize, ItemLow, ItemHigh, ItemValue, ItemAddress, ItemConst, ItemReference,
};

class QueryGuard {
public:
    QueryGuard(const void* object, Query query) : entry_(object, query)
    {
        auto& active = stack();
        reentered_ = std::find(active.begin(), active.end(), entry_) != active.end();
        if (!reentered_)
            active.push_back(entry_);
    }
    ~QueryGuard()
    {
        if (!reentered_)
            stack().pop_back();
    }
    QueryGuard(const QueryGuard&) = delete;
    QueryGuard& operator=(const QueryGuard&) = delete;

    bool reentered() const { return reentered_; }

private:
    using Entry = std::pair<const void*, Query>;
    static std::vector<Entry>& stack()
    {
        thread_local std::vector<Entry> active;
        return active;
    }
    Entry entry_;
    bool reentered_ = false;
};

} // namespace qx
