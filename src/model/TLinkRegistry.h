#pragma once
// The three project-wide registries that bind links by name: all source
// links, all definition links and all contribution links. Adding and removing
// a link runs the binding rules: source links are connected to the definition
// of their name, contribution links take it as their definition, and
// definitions sharing a name are marked duplicate.
//
// The navigation commands and the find-link look-up answer the link to go to.
//
// Each registry keeps its order (adding appends, Sort orders by anchor); a
// look-up by name takes the link of that name with the highest position, as a
// scan from the last entry would. An index by name holds, for every name, the
// links of each registry in that same order, so that adding, removing and
// finding cost the same however many links the project has.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qx {

class TOdkaz;

class TLinkRegistry {
public:
    void Add(TOdkaz& link);
    void Remove(TOdkaz& link);

    // From the last entry to the first: the first link of that name.
    TOdkaz* FindSource(const std::string& name) const;
    TOdkaz* FindDefinition(const std::string& name) const;
    TOdkaz* FindContribution(const std::string& name) const;

    // Sorts each registry by anchor x, then anchor y.
    void Sort();

    // "Zdroj": the definition of a source link's name, else the link.
    TOdkaz* Source(TOdkaz& link) const;
    // "Cíl": the source link of a target link's name, else the link.
    TOdkaz* Target(TOdkaz& link) const;
    // "Následující" and "Předchozí": the next or previous use of the name
    // among source and contribution links, cycling back to the link.
    TOdkaz* Next(TOdkaz& link) const;
    TOdkaz* Previous(TOdkaz& link) const;
    // "Duplicitní": the next definition of the same name, wrapping.
    TOdkaz* NextDuplicate(TOdkaz& link) const;

    // The names offered by the find-link dialog, each once, sorted.
    std::vector<std::string> FindLinkNames() const;
    // Definitions, then source links, then contributions; nullptr for none.
    TOdkaz* FindLink(const std::string& name) const;
    // Gives every link of the old name the new one (contributions keep their
    // operator); connections stay. Returns whether anything changed.
    bool Rename(const std::string& oldName, const std::string& newName);

    void Clear();

    // Read them; change them only through Add, Remove, Sort, Rename and Clear.
    std::vector<TOdkaz*> sources;
    std::vector<TOdkaz*> definitions;
    std::vector<TOdkaz*> contributions;
    // Number of definition links marked duplicate.
    int32_t duplicates = 0;

private:
    // The links of one name, each list in its registry's order.
    struct Named {
        std::vector<TOdkaz*> sources;
        std::vector<TOdkaz*> definitions;
        std::vector<TOdkaz*> contributions;
    };

    void setDuplicate(TOdkaz& link, bool flag);
    const Named* named(const std::string& name) const;
    // Builds the index anew from the registries.
    void reindex();

    std::unordered_map<std::string, Named> byName_;
};

} // namespace qx
