#pragma once
// An element's copy of one prototype item: its alias, value, address and
// texts, its mapping onto another item of the same element, and the rules
// that follow from the prototype and the nets (effective type, constancy,
// reference name, declaration text).

#include "TTokens.h"

#include <cstdint>
#include <string>

namespace qx {

class TGrafPrvek;
class TPin;
struct TPrototypItem;

class TItem {
public:
    static constexpr uint8_t kNoOffset = 255;

    TItem(TGrafPrvek& owner, const TPrototypItem& prototype);

    const std::string& Name() const;
    int32_t Index() const;
    // Element name + "." + item name, the start of the item's messages.
    std::string FullName() const;

    // Type after following "mutable" inputs and "inherit" items through the nets.
    bool Input() const;
    int32_t Format() const;
    int32_t Size() const;
    int32_t Low() const;
    int32_t High() const;

    bool IsConst() const;
    bool IsListed() const;

    // Mapping onto another item of the element, at a bit offset.
    void MapOnto(TItem& target);
    void SetBitOffset(int32_t offset);
    bool Mapped() const { return mapTarget != nullptr; }

    int32_t CurrentValue() const;
    // The current value formatted by the item's size and format.
    std::string FormattedValue() const;
    // Text entered or loaded: kept as value text, parsed by the item's format
    // and stored (out-of-range values are clamped with a message).
    // A text with a double quote or a line break is refused with an Error.
    void SetValueText(const std::string& text);
    // Sets the alias; the sheet is marked modified when it changes. A text
    // with a double quote or a line break is refused with an Error.
    void SetAlias(const std::string& text);
    // Stores a value: range check, then offline the stored value (through the
    // mapping target when mapped), online a write to the controller.
    void StoreValue(int32_t value);

    int32_t Address() const;
    void SetAddress(int32_t address);

    std::string ReferenceName() const;
    std::string DeclarationText() const;

    // The pin's net ends in another element's pin or in a link: that object.
    const class TBod* NetEnd() const;

    const TPrototypItem* prototype;
    std::string alias;
    int32_t value = 0;         // stored value
    int32_t address = -1;      // allocated by compilation
    std::string valueText;     // last entered or loaded
    bool textEntry = false;
    TItem* mapTarget = nullptr;
    uint8_t bitOffset = kNoOffset;
    TGrafPrvek* owner;
    TPin* pin = nullptr;
    std::string onlineText;

private:
    enum class Attr { Format, Size, Low, High };
    int32_t effective(Attr attr) const;
    int32_t declared(Attr attr) const;
};

} // namespace qx
