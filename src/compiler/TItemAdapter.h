#pragma once
// The assembler's view of one item instance of an element: its storage,
// value, width and feeding net, answered from the diagram model.

#include "AsmOwner.h"

namespace qx {

class TItem;

// Whether an item instance needs storage: every instance does, except a
// "var" item whose pin is connected to nothing and which has no alias.
bool needsStorage(const TItem& item);

class TItemAdapter : public AsmItem {
public:
    explicit TItemAdapter(TItem& item) : item_(item) {}

    std::string name() const override;
    std::string elementName() const override;
    int32_t bitAddress() const override;
    int32_t width() const override;
    int32_t count() const override;
    int32_t value() const override;
    int32_t formatCode() const override;
    bool used() const override;
    bool constant() const override;
    bool wired() const override;
    std::optional<AsmFeed> feed() const override;

    TItem& item() const { return item_; }

private:
    TItem& item_;
};

} // namespace qx
