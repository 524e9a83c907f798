#include "TGrafPrvek.h"

#include "Error.h"
#include "TItem.h"
#include "TTokens.h"
#include "TModelEvents.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TPrototyp.h"
#include "TSchema.h"
#include "ValueFormat.h"

#include <algorithm>

namespace qx {

namespace {

// A decimal offset as the definition files write it.
int32_t offsetValue(const std::string& text)
{
    const auto value = toInteger(text);
    if (!value)
        throw Error("'" + text + "' is not a valid integer value");
    return *value;
}

} // namespace

TGrafPrvek::TGrafPrvek(TSchema& owner, const TPrototyp& proto) : TPrvek(owner), prototype(&proto) {}

TGrafPrvek::~TGrafPrvek() = default;

std::string TGrafPrvek::Name() const { return prototype->name; }

void TGrafPrvek::Create(int32_t px, int32_t py)
{
    SetShown(false);
    lowerLabel = upperLabel = -1;
    width = prototype->symbol.width();
    height = prototype->symbol.height();

    items.reserve(prototype->items.size());
    for (const TPrototypItem& declared : prototype->items) {
        auto& item = *items.emplace_back(std::make_unique<TItem>(*this, declared));
        item.value = declared.init;
        item.address = -1;
        item.SetValueText(formatValue(declared.init, item.Size(), item.Format()));
    }
    applyMappings();

    upperLabel = prototype->upper;
    lowerLabel = prototype->lower;

    Move(px, py);

    const std::size_t count = std::min(prototype->pins.size(), items.size());
    pins.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const QPoint& at = prototype->pins[i];
        TPin& pin = *pins.emplace_back(std::make_unique<TPin>(*this, int32_t(i), at.x(), at.y(), *items[i]));
        sheet->wires.push_back(&pin);
        pin.SetShown(true);
    }
    SetShown(true);
}

void TGrafPrvek::applyMappings()
{
    for (auto& itemPtr : items) {
        TItem& item = *itemPtr;
        const std::string& text = item.prototype->mapping;
        if (text.empty()) {
            item.SetBitOffset(0);
            continue;
        }
        const auto plus = text.find('+');
        const std::string targetName = text.substr(0, plus);
        const int32_t offset = plus == std::string::npos ? 0 : offsetValue(text.substr(plus + 1));
        TItem* target = FindItem(targetName);
        if (!target || target == &item)
            throw Error(Name() + "." + item.Name() + " Invalid mapping:" + text);
        if (offset < 0 || int64_t(target->Size()) < int64_t(item.Size()) + offset)
            throw Error(Name() + "." + item.Name() + " Invalid bit offset:" + std::to_string(offset) + " for "
                + targetName);
        item.MapOnto(*target);
        item.SetBitOffset(offset);
    }
}

void TGrafPrvek::ApplyAlias(const std::string& aliasName)
{
    const TAlias* alias = nullptr;
    for (auto it = prototype->aliases.rbegin(); it != prototype->aliases.rend() && !alias; ++it)
        if (it->name == aliasName)
            alias = &*it;
    if (!alias)
        throw Error("Invalid alias:" + aliasName);

    TTokens reader(alias->preset);
    reader.resolver = Resolver();
    for (;;) {
        std::string name = reader.GetToken();
        if (name.empty())
            break;
        if (name == ",")
            continue;
        TItem* item = FindItem(name);
        if (!item)
            throw Error("Invalid item:" + name);
        if (reader.GetToken() != "=")
            throw Error("Expect =");
        item->StoreValue(reader.Hodnota());
    }
}

void TGrafPrvek::SnapPosition(int32_t& px, int32_t& py) const
{
    if (prototype->pins.empty())
        return;
    const QPoint& first = prototype->pins.front();
    const int64_t mx = gridMod(first.x()), my = gridMod(first.y());
    px = int32_t(gridFloor(px + mx + 4) - mx);
    py = int32_t(gridFloor(py + my + 4) - my);
}

void TGrafPrvek::AfterMove()
{
    for (auto& pin : pins)
        pin->Move(int32_t(int64_t(x) + pin->dx - pin->width / 2), int32_t(int64_t(y) + pin->dy - pin->height / 2));
}

void TGrafPrvek::OnShown()
{
    for (auto& pin : pins)
        pin->SetShown(true);
}

void TGrafPrvek::OnHidden()
{
    for (auto& pin : pins)
        pin->SetShown(false);
}

void TGrafPrvek::Activate(const std::string&)
{
    Events().OpenProperties(*this);
    Events().SheetChanged(*sheet);
}

void TGrafPrvek::Detach()
{
    SetShown(false);
    while (!pins.empty()) {
        pins.back()->Detach();
        pins.pop_back();
    }
    items.clear();
}

TItem* TGrafPrvek::FindItem(const std::string& name) const
{
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->prototype->answersTo(name))
            return it->get();
    return nullptr;
}

int32_t TGrafPrvek::ItemIndex(const TItem* item) const
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == item)
            return int32_t(i);
    return -1;
}

int32_t TGrafPrvek::PinIndex(const TPin* pin) const
{
    for (std::size_t i = 0; i < pins.size(); ++i)
        if (pins[i].get() == pin)
            return int32_t(i);
    return -1;
}

NameResolver TGrafPrvek::Resolver() const
{
    return [this](const std::string& name) -> int32_t {
        const TItem* item = FindItem(name);
        if (!item)
            throw Error("Unknown item name:" + name);
        return item->CurrentValue();
    };
}

std::string TGrafPrvek::LabelText(bool upper) const
{
    const int32_t index = upper ? upperLabel : lowerLabel;
    if (index < 0 || std::size_t(index) >= items.size())
        return {};
    const TItem& item = *items[std::size_t(index)];
    return (item.alias.empty() ? item.Name() : item.alias) + "=" + item.FormattedValue() + " ";
}

const std::vector<std::string>& TGrafPrvek::GlobalExclude() const { return prototype->globalExclude; }
const std::vector<std::string>& TGrafPrvek::GlobalDemand() const { return prototype->globalDemand; }
const std::vector<std::string>& TGrafPrvek::LocalExclude() const { return prototype->localExclude; }
const std::vector<std::string>& TGrafPrvek::LocalDemand() const { return prototype->localDemand; }

const std::vector<TCodeSection>& TGrafPrvek::Sections(TSectionKind kind) const { return prototype->sections(kind); }

} // namespace qx
