#pragma once
// The rows of the alias list: every item instance with an alias (all
// elements of all sheets) and every link with an alias, sorted by alias.

#include <string>
#include <vector>

namespace qx {

class TItem;
class TOdkaz;
class TProjekt;

struct TAliasRow {
    std::string alias;
    std::string caption;    // alias + " :"
    std::string text;       // an item's value text or a link's label; empty when not filled
    bool filled = false;    // the field shows its text
    bool connected = false; // shown on a silver background when false
    bool readOnly = false;
    TItem* item = nullptr;
    TOdkaz* link = nullptr;
};

class TAliasList {
public:
    explicit TAliasList(TProjekt& project);

    // Stores the edited text of a row ("Potvrdit"): an item through its
    // value setter, a link through relabel or, online, a controller write.
    // Read-only rows and unchanged texts are left alone.
    void Apply(std::size_t row, const std::string& text);

    std::vector<TAliasRow> rows;

private:
    TProjekt& project_;
};

} // namespace qx
