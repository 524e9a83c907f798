#include "FragmentOrder.h"

#include "TItemAdapter.h"
#include "TGrafPrvek.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TSchema.h"

#include <algorithm>

namespace qx {

const TCodeSection* fragmentOf(const std::vector<TCodeSection>& list, int32_t order)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->number == order)
            return &*it;
    return nullptr;
}

int32_t highestOrder(const TProjekt& project, TSectionKind kind)
{
    int32_t highest = -1;
    for (const auto& sheet : project.sheets)
        for (const auto& element : sheet->elements) {
            const std::vector<TCodeSection>& list = element->Sections(kind);
            if (!list.empty())
                highest = std::max(highest, list.back().number);
        }
    return highest;
}

void forEachFragment(TProjekt& project, TSectionKind kind, int32_t first, bool descending,
                     const FragmentVisitor& visit)
{
    const int32_t highest = highestOrder(project, kind);
    if (highest < first)
        return;
    const int32_t count = highest - first + 1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t order = descending ? highest - i : first + i;
        if (visit.orderStart)
            visit.orderStart(order);
        for (std::size_t s = 0; s < project.sheets.size(); ++s) {
            TSchema& sheet = *project.sheets[s];
            if (visit.sheetStart)
                visit.sheetStart(s, order);
            for (const auto& element : sheet.elements)
                if (const TCodeSection* code = fragmentOf(element->Sections(kind), order))
                    visit.fragment(sheet, *element, order, *code);
        }
        if (visit.orderEnd)
            visit.orderEnd(order);
    }
}

void forEachRunZero(TProjekt& project, const RunZeroVisitor& visit)
{
    for (std::size_t s = 0; s < project.sheets.size(); ++s) {
        TSchema& sheet = *project.sheets[s];
        if (visit.sheetStart)
            visit.sheetStart(s);
        for (TPrvek* object : sheet.all) {
            const std::string kind = object->KindName();
            if (kind == "TPrvek") {
                auto* element = dynamic_cast<TGrafPrvek*>(object);
                if (!element)
                    continue;
                if (const TCodeSection* code = fragmentOf(element->Sections(TSectionKind::Run), 0))
                    visit.fragment(sheet, *element, *code);
            } else if (kind == "TOdkaz") {
                auto* link = dynamic_cast<TOdkaz*>(object);
                if (link && link->IsContribution())
                    visit.contribution(sheet, *link);
            }
        }
    }
}

TBod* faultyWire(TSchema& sheet)
{
    for (auto it = sheet.wires.rbegin(); it != sheet.wires.rend(); ++it) {
        TBod& wire = **it;
        if (wire.SignalAddress() >= 0)
            continue;
        if (const TPin* pin = wire.AsPin(); pin && pin->item && !needsStorage(*pin->item))
            continue;
        return &wire;
    }
    return nullptr;
}

} // namespace qx
