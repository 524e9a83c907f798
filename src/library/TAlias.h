#pragma once
// An alias of a module or of an item: another name it answers to, with the
// preset text applied when an element is created under that name
// (item "=" expression, separated by ",").

#include <string>
#include <vector>

namespace qx {

struct TAlias {
    std::string name;
    std::string preset;

    bool operator==(const TAlias&) const = default;
};

// True when text is the name itself or one of the aliases' names.
inline bool answersTo(const std::string& name, const std::vector<TAlias>& aliases, const std::string& text)
{
    if (name == text)
        return true;
    for (const TAlias& a : aliases)
        if (a.name == text)
            return true;
    return false;
}

} // namespace qx
