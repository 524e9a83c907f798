#pragma once
// What the assembler needs from the element that owns a code fragment.
//
// Module code names the items (variables) of its own element: "_x" is the
// byte address of item x, "?x" its value, "$x" its format code and "@x" its
// width; "[_x]" operands are checked against the item's storage. The
// assembler sees an element only through these two interfaces; the diagram
// model implements them (an adapter over its element and item instances), the
// tests implement them with plain records.

#include <cstdint>
#include <optional>
#include <string>

namespace qx {

class SymbolTable;

// The value that drives an input item through its pin.
struct AsmFeed {
    int32_t width = 0;     // bits: 1, 8, 16 or 32
    int32_t bitOffset = 0; // bit within its byte, for a width of 1
    bool isSigned = false;
};

// One item instance of the owner element.
class AsmItem {
public:
    virtual ~AsmItem() = default;

    virtual std::string name() const = 0;        // the prototype item's name
    virtual std::string elementName() const = 0; // the owning element's name, for messages
    virtual int32_t bitAddress() const = 0;      // byte address * 8 + bit, -1 when none
    virtual int32_t width() const = 0;           // effective size in bits: 1, 8, 16 or 32
    virtual int32_t count() const = 0;           // number of consecutive values, 1 for a scalar
    virtual int32_t value() const = 0;           // current value
    virtual int32_t formatCode() const = 0;      // effective format code, negative when signed
    virtual bool used() const = 0;               // needs storage
    virtual bool constant() const = 0;
    // Has an address and, when it belongs to a pin, that pin is connected.
    virtual bool wired() const = 0;
    // Set when the item is an input fed from a pin: the feeding value. Code
    // must not write such an item, and reads take the feeding value's width.
    virtual std::optional<AsmFeed> feed() const = 0;

    bool isSigned() const { return formatCode() < 0; }
};

// The element that owns the fragment being assembled.
class AsmOwner {
public:
    virtual ~AsmOwner() = default;

    virtual std::string name() const = 0; // the element's Name
    // The item called `name` (its name or one of its aliases, searched from
    // the last item to the first), or nullptr.
    virtual AsmItem* findItem(const std::string& name) = 0;
    // The element's public symbol table.
    virtual SymbolTable& publicSymbols() = 0;
    // The local symbol table of the sheet holding the element, or nullptr.
    virtual SymbolTable* sheetSymbols() = 0;
};

} // namespace qx
