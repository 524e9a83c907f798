#pragma once
// The assembler's view of an element of a sheet: its items (through item
// adapters made once per element), its public symbol table and the local
// table of its sheet. Compilation keeps one per element while it runs and
// until the next compilation, since symbol records point at the adapters.

#include "AsmOwner.h"
#include "SymbolTable.h"
#include "TItemAdapter.h"

#include <memory>
#include <vector>

namespace qx {

class TGrafPrvek;

class TElementAdapter : public AsmOwner {
public:
    TElementAdapter(TGrafPrvek& element, SymbolTable* sheetTable);

    std::string name() const override;
    AsmItem* findItem(const std::string& name) override;
    SymbolTable& publicSymbols() override { return publics_; }
    SymbolTable* sheetSymbols() override { return sheet_; }

    TGrafPrvek& element() const { return element_; }
    // The adapter of the element's item at this index.
    TItemAdapter& item(std::size_t index) { return *items_[index]; }

private:
    TGrafPrvek& element_;
    SymbolTable* sheet_;
    SymbolTable publics_;
    std::vector<std::unique_ptr<TItemAdapter>> items_;
};

} // namespace qx
