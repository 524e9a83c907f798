#include "TElementProperties.h"

#include "Error.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TModelEvents.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TPrototyp.h"
#include "TSchema.h"

namespace qx {

namespace {

constexpr std::string_view kBadValue = ": Chybná hodnota("_w;
constexpr std::string_view kBadAlias = ": Chybná přezdívka("_w;

// Online, an item keeps its value when the controller may not change it:
// constants, and items whose value comes from a wire.
bool readOnlyOnline(const TItem& item)
{
    return item.IsConst() || (item.pin && (item.pin->target || !item.pin->incoming.empty()));
}

} // namespace

TElementProperties::TElementProperties(TGrafPrvek& element) : element_(element)
{
    const bool online = element.Project().online;
    for (std::size_t i = 0; i < element.items.size(); ++i) {
        const TItem& item = *element.items[i];
        if (!item.IsListed())
            continue;
        Row row;
        row.item = int32_t(i);
        row.label = item.Name() + " :";
        try {
            row.value = online ? (item.textEntry ? item.onlineText : item.FormattedValue()) : item.valueText;
        } catch (const Error&) {
            row.value.clear(); // not readable now (no address yet)
        }
        row.alias = item.alias;
        row.valueEnabled = !online || !readOnlyOnline(item);
        row.shownValue = row.value;
        row.shownAlias = row.alias;
        const Page page = item.prototype->input ? Inputs
            : int32_t(i) < element.prototype->inputs + element.prototype->outputs ? Outputs
                                                                                  : Parameters;
        pages_[page].push_back(std::move(row));
    }
    upper_ = element.upperLabel;
    lower_ = element.lowerLabel;
    // A label item the dialog does not list has no button to show it.
    if (!find(upper_ >= 0 && upper_ < int32_t(element.items.size()) ? element.items[std::size_t(upper_)]->Name() : ""))
        upper_ = -1;
    if (!find(lower_ >= 0 && lower_ < int32_t(element.items.size()) ? element.items[std::size_t(lower_)]->Name() : ""))
        lower_ = -1;
}

std::string TElementProperties::Caption() const { return std::string(kPropertiesCaption) + element_.Name(); }

TElementProperties::Row* TElementProperties::find(const std::string& itemName)
{
    if (itemName.empty())
        return nullptr;
    const TItem* item = element_.FindItem(itemName);
    for (auto& page : pages_)
        for (Row& row : page)
            if (item ? row.item == element_.ItemIndex(item) : false)
                return &row;
    return nullptr;
}

bool TElementProperties::SetValue(const std::string& itemName, const std::string& text)
{
    Row* row = find(itemName);
    if (!row)
        return false;
    row->value = text;
    return true;
}

bool TElementProperties::SetAlias(const std::string& itemName, const std::string& text)
{
    Row* row = find(itemName);
    if (!row)
        return false;
    row->alias = text;
    return true;
}

bool TElementProperties::ChooseUpper(const std::string& itemName)
{
    if (itemName.empty()) {
        upper_ = -1;
        return true;
    }
    Row* row = find(itemName);
    if (!row)
        return false;
    upper_ = row->item;
    return true;
}

bool TElementProperties::ChooseLower(const std::string& itemName)
{
    if (itemName.empty()) {
        lower_ = -1;
        return true;
    }
    Row* row = find(itemName);
    if (!row)
        return false;
    lower_ = row->item;
    return true;
}

std::vector<std::string> TElementProperties::Apply()
{
    std::vector<std::string> messages;
    TModelEvents& events = element_.Events();
    const int32_t oldUpper = element_.upperLabel, oldLower = element_.lowerLabel;
    element_.upperLabel = -1;
    element_.lowerLabel = -1;
    for (auto& page : pages_)
        for (Row& row : page) {
            if (row.item < 0 || row.item >= int32_t(element_.items.size()))
                continue;
            TItem& item = *element_.items[std::size_t(row.item)];
            if (row.item == upper_)
                element_.upperLabel = row.item;
            if (row.item == lower_)
                element_.lowerLabel = row.item;
            if (row.valueEnabled && row.value != row.shownValue) {
                try {
                    item.SetValueText(row.value);
                    row.shownValue = row.value;
                } catch (const Error& e) {
                    messages.push_back(item.Name() + std::string(kBadValue) + e.message() + "):" + row.value);
                    events.Message(messages.back());
                }
            }
            if (row.aliasEnabled && row.alias != row.shownAlias) {
                try {
                    item.SetAlias(row.alias);
                    row.shownAlias = row.alias;
                } catch (const Error& e) {
                    messages.push_back(item.Name() + std::string(kBadAlias) + e.message() + "):" + row.alias);
                    events.Message(messages.back());
                }
            }
        }
    if (element_.upperLabel != oldUpper || element_.lowerLabel != oldLower)
        element_.sheet->SetModified(true);
    events.ObjectChanged(element_);
    return messages;
}

} // namespace qx
