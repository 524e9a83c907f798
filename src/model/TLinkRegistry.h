#pragma once
// The three project-wide registries that bind links by name: all source
// links, all definition links and all contribution links. Adding and removing
// a link runs the binding rules: source links are connected to the definition
// of their name, contribution links take it as their definition, and
// definitions sharing a name are marked duplicate.
//
// The navigation commands and the find-link look-up answer the link to go to.

#include <cstdint>
#include <string>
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

    std::vector<TOdkaz*> sources;
    std::vector<TOdkaz*> definitions;
    std::vector<TOdkaz*> contributions;
    // Number of definition links marked duplicate.
    int32_t duplicates = 0;

private:
    void setDuplicate(TOdkaz& link, bool flag);
};

} // namespace qx
