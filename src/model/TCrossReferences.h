#pragma once
// The rows of the cross-reference list ("Křížové odkazy"): every link name
// of the project with its definition (or one unbound row when it has none),
// its source links and its contributions, each with sheet, position, alias
// and, after compilation, the RAM address; then every placed module, by
// type, with its sheet and position. Sorted by name, then kind, sheet and
// position. Links on the clipboard sheet are not listed.
//
// The window keeps one TCrossReferences, calls Refresh when the project
// changes (objects added or removed, links relabelled, after compilation),
// shows Filter(text) and, on a double click, project.GoTo(*row.link) or
// shows row.element's sheet and selects it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class TGrafPrvek;
class TOdkaz;
class TPrvek;
class TProjekt;
class TSchema;

enum class TCrossKind { Definition, Unbound, Source, Contribution, Module };

struct TCrossRow {
    TCrossKind kind = TCrossKind::Definition;
    std::string name;           // the link's name (without operator) or the module type
    std::string kindText;       // "definice", "nedefinován", "zdroj", "příspěvek" + operator, "modul"
    std::string sheetName;      // empty for an unbound name
    int32_t x = 0, y = 0;       // position on the sheet
    std::string alias;          // the link's alias
    int32_t address = -1;       // bit address in RAM after compilation, -1 before
    std::string addressText;    // "0x0120" or, for a bit, "0x0120.3"; empty before compilation
    TSchema* sheet = nullptr;
    TOdkaz* link = nullptr;
    TGrafPrvek* element = nullptr;

    // The object to show and select; nullptr for an unbound name.
    TPrvek* Object() const;
};

class TCrossReferences {
public:
    explicit TCrossReferences(TProjekt& project);

    // Builds the rows afresh from the project.
    void Refresh();
    // The rows whose name, alias or sheet contains the text, letter case
    // ignored; all rows for an empty text.
    std::vector<const TCrossRow*> Filter(std::string_view text) const;

    std::vector<TCrossRow> rows;

private:
    TProjekt& project_;
};

} // namespace qx
