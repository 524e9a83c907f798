#include "TItem.h"

#include "Cp1250.h"
#include "DocumentFiles.h"
#include "Error.h"
#include "HexText.h"
#include "QueryGuard.h"
#include "TGrafPrvek.h"
#include "TModelEvents.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TPrototyp.h"
#include "TPrototypItem.h"
#include "TSchema.h"
#include "ValueFormat.h"

#include <array>
#include <cstdlib>

namespace qx {

namespace {

// The low `size` bits at bit `offset` (64-bit arithmetic, so that offset 0
// with size 32 is every bit).
uint32_t fieldMask(int32_t size, int32_t offset)
{
    if (offset >= 32)
        return 0;
    return uint32_t((uint64_t(sizeMask(size)) << offset) & 0xFFFFFFFFu);
}

} // namespace

TItem::TItem(TGrafPrvek& element, const TPrototypItem& item) : prototype(&item), owner(&element) {}

const std::string& TItem::Name() const { return prototype->name; }

int32_t TItem::Index() const { return owner->ItemIndex(this); }

std::string TItem::FullName() const { return owner->Name() + "." + Name(); }

bool TItem::Input() const { return prototype->input; }

int32_t TItem::declared(Attr attr) const
{
    switch (attr) {
    case Attr::Format: return prototype->format;
    case Attr::Size: return prototype->size;
    case Attr::Low: return prototype->low;
    case Attr::High: return prototype->high;
    }
    return 0;
}

int32_t TItem::effective(Attr attr) const
{
    static constexpr std::array<Query, 4> kQueries = { Query::ItemFormat, Query::ItemSize, Query::ItemLow,
        Query::ItemHigh };
    const TPrototypItem& p = *prototype;
    const bool inherits = p.inherit >= 0 && std::size_t(p.inherit) < owner->items.size();
    QueryGuard guard(this, kQueries[std::size_t(attr)]);
    if (guard.reentered()) // a feedback loop: the declared type of the loop's input
        return inherits ? owner->items[std::size_t(p.inherit)]->declared(attr) : declared(attr);

    if (p.inherit < 0) {
        // A mutable input adopts the type of the element output its net ends in.
        if (p.isMutable && pin && pin->target) {
            const TBod* end = chainEnd(pin);
            if (end != pin)
                if (const TPin* endPin = end->AsPin(); endPin && endPin->element != owner)
                    return endPin->item->effective(attr);
        }
        return declared(attr);
    }
    if (!inherits)
        return declared(attr);
    // An inheriting item follows its input.
    const TItem& in = *owner->items[std::size_t(p.inherit)];
    if (in.prototype->isMutable && pin && !pin->incoming.empty() && in.pin && in.pin->target) {
        const TBod* end = chainEnd(in.pin);
        if (end != pin) {
            if (const TPin* endPin = end->AsPin())
                return endPin->item->effective(attr);
            return in.declared(attr);
        }
    }
    return in.effective(attr);
}

int32_t TItem::Format() const { return effective(Attr::Format); }
int32_t TItem::Size() const { return effective(Attr::Size); }
int32_t TItem::Low() const { return effective(Attr::Low); }
int32_t TItem::High() const { return effective(Attr::High); }

bool TItem::IsConst() const
{
    QueryGuard guard(this, Query::ItemConst);
    if (guard.reentered())
        return false;
    if (prototype->isConst)
        return true;
    if (prototype->input && (!pin || !pin->target) && alias.empty())
        return true;
    return mapTarget && mapTarget->IsConst();
}

bool TItem::IsListed() const
{
    if (!prototype->debugOnly)
        return prototype->listed;
    const int32_t debugSwitch = owner->prototype->debugSwitch;
    return debugSwitch >= 0 && std::size_t(debugSwitch) < owner->items.size()
        && owner->items[std::size_t(debugSwitch)]->CurrentValue() != 0;
}

void TItem::MapOnto(TItem& target)
{
    if (mapTarget || bitOffset != kNoOffset)
        throw Error("Redefinition of MapItem:" + Name());
    mapTarget = &target;
}

void TItem::SetBitOffset(int32_t offset)
{
    if (bitOffset != kNoOffset)
        throw Error("Redefinition of MapBit:" + Name());
    bitOffset = uint8_t(offset);
}

int32_t TItem::CurrentValue() const
{
    QueryGuard guard(this, Query::ItemValue);
    if (guard.reentered())
        return value;

    const bool fromNet = prototype->input && pin && pin->target;
    const TProjekt& project = owner->Project();
    if (project.online && !fromNet) {
        if (IsConst() || (pin && pin->HiddenOnline()))
            return value;
        const int32_t size = Size();
        if (!TRamImage::Readable(size))
            throw Error(FullName() + " unknown size:" + std::to_string(size));
        // An item the compilation gave no place in RAM (a sheet left out, a
        // net without a source) has nothing to read: it shows what it holds.
        const int32_t at = Address();
        if (at < 0)
            return value;
        uint32_t read = 0;
        project.ram.Read(at, size, read);
        return int32_t(read);
    }
    if (mapTarget) {
        const int32_t offset = bitOffset == kNoOffset ? 0 : bitOffset;
        const uint32_t whole = uint32_t(mapTarget->CurrentValue());
        return int32_t(offset >= 32 ? 0 : (whole >> offset) & sizeMask(Size()));
    }
    if (fromNet)
        return pin->target->SignalValue();
    return value;
}

std::string TItem::FormattedValue() const { return formatValue(CurrentValue(), Size(), Format()); }

void TItem::SetValueText(const std::string& text)
{
    checkStorableText(text);
    // Parse first: a text that does not parse changes nothing, so that an
    // invalid entry can never be saved and then fail to load.
    const int32_t parsed = parseValue(text, Format(), owner->Resolver());
    if (!owner->Project().online) {
        if (text != valueText) {
            valueText = text;
            owner->sheet->SetModified(true);
        }
    } else {
        onlineText = text;
    }
    textEntry = true;
    StoreValue(parsed);
}

void TItem::SetAlias(const std::string& text)
{
    if (text == alias)
        return;
    checkStorableText(text);
    alias = text;
    owner->sheet->SetModified(true);
}

void TItem::StoreValue(int32_t v)
{
    TProjekt& project = owner->Project();
    const int32_t format = Format();
    const int32_t low = Low(), high = High();
    if (!valueInRange(v, low, high, format)) {
        if (!textEntry)
            throw Error(FullName() + " Value " + std::to_string(v) + " out of range");
        owner->Events().Message(FullName() + " Hodnota " + std::to_string(v) + std::string(" mimo rozsah bude upravena."_w));
        v = clampValue(v, low, high, format);
    }

    const int32_t size = Size();
    if (project.online) {
        textEntry = false;
        if (IsConst()) {
            owner->Events().Message(FullName() + " const can't be written");
            return;
        }
        if (!project.ram.Write(Address(), size, uint32_t(v)))
            owner->Events().Message(FullName() + " unknown size " + std::to_string(size) + " can't be written");
        return;
    }

    if (mapTarget) {
        const int32_t offset = bitOffset == kNoOffset ? 0 : bitOffset;
        const uint32_t mask = fieldMask(size, offset);
        const uint32_t whole = uint32_t(mapTarget->CurrentValue());
        const uint32_t inserted = offset >= 32 ? 0 : uint32_t((uint64_t(uint32_t(v)) << offset) & mask);
        mapTarget->StoreValue(int32_t((whole & ~mask) | inserted));
    }
    if (v != value)
        owner->sheet->SetModified(true);
    value = v;
    const bool entered = textEntry;
    if (!entered)
        SetValueText(formatValue(v, size, format));
    textEntry = false;
}

int32_t TItem::Address() const
{
    QueryGuard guard(this, Query::ItemAddress);
    if (guard.reentered())
        return address;
    if (prototype->address != -1)
        return prototype->address;
    if (mapTarget) {
        const int32_t base = mapTarget->Address();
        return base == -1 ? -1 : base + (bitOffset == kNoOffset ? 0 : bitOffset);
    }
    if (prototype->input && pin && pin->target) {
        const int32_t net = pin->target->SignalAddress();
        if (net != -1)
            return net;
    }
    return address;
}

void TItem::SetAddress(int32_t newAddress)
{
    if (newAddress != -1 && (mapTarget || address != -1))
        throw Error(FullName() + " Incorrect write of addr:0x" + hexText(uint32_t(newAddress), 4));
    address = newAddress;
}

const TBod* TItem::NetEnd() const
{
    if (!pin || !pin->target)
        return nullptr;
    const TBod* end = chainEnd(pin);
    if (end == pin)
        return nullptr;
    if (const TPin* endPin = end->AsPin(); endPin && endPin->element != owner)
        return end;
    if (end->AsLink())
        return end;
    return nullptr;
}

std::string TItem::ReferenceName() const
{
    QueryGuard guard(this, Query::ItemReference);
    if (!guard.reentered() && prototype->input) {
        if (const TBod* end = NetEnd()) {
            if (const TPin* endPin = end->AsPin())
                return endPin->item->ReferenceName();
            const TOdkaz* link = end->AsLink();
            return link->alias.empty() ? link->Name() : link->alias;
        }
    }
    if (!alias.empty())
        return alias;
    return "." + Name() + "_" + std::to_string(owner->sheet->Index()) + "_"
        + std::to_string(owner->sheet->ElementIndex(owner));
}

std::string TItem::DeclarationText() const
{
    const int32_t size = Size();
    const int32_t format = Format();
    const int32_t kind = fmt::kind(format);
    std::string text;
    if (IsConst())
        text += "const ";
    if (prototype->isVar && pin && pin->incoming.empty())
        text += "var ";
    if (size > 1) {
        switch (kind) {
        case fmt::kFloat: text += "float "; break;
        case fmt::kBinary: text += "bin "; break;
        case fmt::kDecimal: break;
        case fmt::kHex: text += "hex "; break;
        case fmt::kTime: text += "time "; break;
        case fmt::kFixed: text += "fixed "; break;
        default: throw Error(std::string("Neznámý formát"_w));
        }
    }
    if (kind != fmt::kFloat && kind != fmt::kFixed) {
        const bool isSigned = format < 0;
        switch (size) {
        case 1: text += "bit "; break;
        case 8: text += isSigned ? "char " : "byte "; break;
        case 16: text += isSigned ? "short " : "word "; break;
        case 32: text += isSigned ? "long " : "dword "; break;
        default: throw Error(std::string("Neznámá velikost"_w));
        }
    }
    if (prototype->input && !alias.empty())
        if (const TBod* end = NetEnd(); end && end->AsLink())
            text += "*";
    text += quoteIfNeeded(ReferenceName());
    if (Index() == owner->prototype->debugSwitch) {
        text += "#=0";
    } else {
        if (const int32_t current = CurrentValue(); current != 0)
            text += "=" + std::to_string(current);
        if (alias.empty())
            text += "#";
        if (mapTarget) {
            text += "@" + quoteIfNeeded(mapTarget->ReferenceName());
            const int32_t offset = bitOffset == kNoOffset ? 0 : bitOffset;
            if (offset != 0 || size == 1)
                text += "+" + std::to_string(offset);
        }
    }
    return text + ";";
}

} // namespace qx
