#pragma once
// An alias of a module or of an item: another name it answers to, with the
// preset text applied when an element is created under that name
// (item "=" expression, separated by ",").

#include <string>

namespace qx {

struct TAlias {
    std::string name;
    std::string preset;

    bool operator==(const TAlias&) const = default;
};

} // namespace qx
