#include "TCrossReferences.h"

#include "Cp1250.h"
#include "TGrafPrvek.h"
#include "TOdkaz.h"
#include "TProjekt.h"
#include "TPrototyp.h"
#include "TSchema.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>

namespace qx {

namespace {

// Indexed by TCrossKind.
constexpr std::string_view kKindTexts[] = { "definice", "nedefinován"_w, "zdroj", "příspěvek "_w, "modul" };

std::string addressText(int32_t bitAddress, int32_t size)
{
    if (bitAddress < 0)
        return {};
    char text[24];
    if (size == 1)
        std::snprintf(text, sizeof text, "0x%04X.%d", unsigned(bitAddress >> 3), int(bitAddress & 7));
    else
        std::snprintf(text, sizeof text, "0x%04X", unsigned(bitAddress >> 3));
    return text;
}

TCrossRow linkRow(TCrossKind kind, TOdkaz& link, bool compiled)
{
    TCrossRow row;
    row.kind = kind;
    row.name = link.Name();
    row.kindText = std::string(kKindTexts[int(kind)]);
    if (kind == TCrossKind::Contribution)
        row.kindText += link.OperatorChar();
    row.sheet = link.sheet;
    row.sheetName = link.sheet->name;
    row.x = link.x;
    row.y = link.y;
    row.alias = link.alias;
    row.link = &link;
    if (compiled) {
        row.address = link.SignalAddress();
        row.addressText = addressText(row.address, link.SignalSize());
    }
    return row;
}

QString shown(std::string_view text) { return QString::fromStdString(toUtf8(text)); }

} // namespace

TPrvek* TCrossRow::Object() const
{
    if (link)
        return link;
    return element;
}

TCrossReferences::TCrossReferences(TProjekt& project) : project_(project) {}

void TCrossReferences::Refresh()
{
    rows.clear();
    const bool compiled = project_.compiled;
    const TLinkRegistry& links = project_.links;
    std::set<std::string> defined;
    for (TOdkaz* link : links.definitions) {
        rows.push_back(linkRow(TCrossKind::Definition, *link, compiled));
        defined.insert(link->Name());
    }
    std::set<std::string> unbound;
    for (TOdkaz* link : links.sources) {
        rows.push_back(linkRow(TCrossKind::Source, *link, compiled));
        if (!defined.count(link->Name()))
            unbound.insert(link->Name());
    }
    for (TOdkaz* link : links.contributions) {
        rows.push_back(linkRow(TCrossKind::Contribution, *link, compiled));
        if (!defined.count(link->Name()))
            unbound.insert(link->Name());
    }
    for (const std::string& name : unbound) {
        TCrossRow row;
        row.kind = TCrossKind::Unbound;
        row.name = name;
        row.kindText = std::string(kKindTexts[int(TCrossKind::Unbound)]);
        rows.push_back(std::move(row));
    }
    const auto linkRows = rows.size();
    for (const auto& sheet : project_.sheets)
        for (const auto& element : sheet->elements) {
            TCrossRow row;
            row.kind = TCrossKind::Module;
            row.name = element->prototype->name;
            row.kindText = std::string(kKindTexts[int(TCrossKind::Module)]);
            row.sheet = sheet.get();
            row.sheetName = sheet->name;
            row.x = element->x;
            row.y = element->y;
            row.element = element.get();
            rows.push_back(std::move(row));
        }

    const auto order = [this](const TCrossRow& a, const TCrossRow& b) {
        const auto sheetIndex = [this](const TCrossRow& r) { return r.sheet ? project_.SheetIndex(r.sheet) : -1; };
        const auto kindRank = [](TCrossKind k) { return k == TCrossKind::Unbound ? 0 : int(k); };
        return std::make_tuple(a.name, kindRank(a.kind), sheetIndex(a), a.y, a.x)
            < std::make_tuple(b.name, kindRank(b.kind), sheetIndex(b), b.y, b.x);
    };
    std::stable_sort(rows.begin(), rows.begin() + std::ptrdiff_t(linkRows), order);
    std::stable_sort(rows.begin() + std::ptrdiff_t(linkRows), rows.end(), order);
}

std::vector<const TCrossRow*> TCrossReferences::Filter(std::string_view text) const
{
    std::vector<const TCrossRow*> found;
    const QString wanted = shown(text);
    for (const TCrossRow& row : rows)
        if (wanted.isEmpty() || shown(row.name).contains(wanted, Qt::CaseInsensitive)
            || shown(row.alias).contains(wanted, Qt::CaseInsensitive)
            || shown(row.sheetName).contains(wanted, Qt::CaseInsensitive))
            found.push_back(&row);
    return found;
}

} // namespace qx
