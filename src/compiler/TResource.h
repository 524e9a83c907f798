#pragma once
// Resources: named pools of units (register banks, timers, ...) that module
// code declares, extends and consumes; the project holds one table of them.

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

struct TResource {
    std::string name;
    int32_t capacity = 0; // units available
    int32_t used = 0;     // units taken
    int32_t low = 0;      // value range, 0..0 when none
    int32_t high = 0;
    std::vector<int32_t> taken; // values taken from the range, in order
};

using ResourceTable = std::vector<TResource>;

// The most recently added resource of that name, or nullptr.
TResource* findResource(ResourceTable& table, const std::string& name);
const TResource* findResource(const ResourceTable& table, const std::string& name);

// The text of the first fault of a resource, empty when it holds: more used
// than available ("Chybí " + excess + " " + name), a taken value outside the
// range (name + " chybná hodnota " + value) or taken twice (name +
// " duplicitní hodnota " + value; taken values examined from the last).
std::string resourceFault(const TResource& resource);

} // namespace qx
