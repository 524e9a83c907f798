#include "TElementAdapter.h"

#include "TGrafPrvek.h"
#include "TItem.h"

namespace qx {

TElementAdapter::TElementAdapter(TGrafPrvek& element, SymbolTable* sheetTable) : element_(element), sheet_(sheetTable)
{
    items_.reserve(element.items.size());
    for (const auto& item : element.items)
        items_.push_back(std::make_unique<TItemAdapter>(*item));
}

std::string TElementAdapter::name() const { return element_.Name(); }

AsmItem* TElementAdapter::findItem(const std::string& name)
{
    const TItem* found = element_.FindItem(name);
    if (!found)
        return nullptr;
    const int32_t index = element_.ItemIndex(found);
    return index < 0 ? nullptr : items_[std::size_t(index)].get();
}

} // namespace qx
