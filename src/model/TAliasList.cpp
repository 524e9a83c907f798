#include "TAliasList.h"

#include "Error.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TSchema.h"

#include <algorithm>

namespace qx {

TAliasList::TAliasList(TProjekt& project) : project_(project)
{
    const bool online = project.online;
    for (const auto& sheet : project.sheets) {
        for (const auto& element : sheet->elements)
            for (const auto& itemPtr : element->items) {
                TItem& item = *itemPtr;
                if (item.alias.empty())
                    continue;
                TAliasRow row;
                row.alias = item.alias;
                row.item = &item;
                row.connected = item.pin && (item.pin->target || !item.pin->incoming.empty());
                row.filled = !online || (item.pin && !item.pin->HiddenOnline());
                row.readOnly = (online && item.IsConst()) || (item.pin && item.pin->target);
                if (row.filled) {
                    try {
                        row.text = item.FormattedValue();
                    } catch (const Error&) {
                        row.filled = false; // not readable now
                    }
                }
                rows.push_back(std::move(row));
            }
        for (TBod* wire : sheet->wires) {
            TOdkaz* link = wire->AsLink();
            if (!link || link->alias.empty())
                continue;
            TAliasRow row;
            row.alias = link->alias;
            row.link = link;
            row.connected = link->target || !link->incoming.empty();
            row.filled = !online || row.connected;
            row.readOnly = link->target || link->OperatorChar();
            if (row.filled)
                row.text = link->label;
            rows.push_back(std::move(row));
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TAliasRow& a, const TAliasRow& b) { return a.alias < b.alias; });
    for (TAliasRow& row : rows)
        row.caption = row.alias + " :";
}

void TAliasList::Apply(std::size_t index, const std::string& text)
{
    const TAliasRow& row = rows.at(index);
    if (row.readOnly || (row.filled && text == row.text))
        return;
    if (row.item)
        row.item->SetValueText(text);
    else if (row.link)
        row.link->EditDone(text);
}

} // namespace qx
