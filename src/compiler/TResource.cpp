#include "TResource.h"

#include "Cp1250.h"

namespace qx {

TResource* findResource(ResourceTable& table, const std::string& name)
{
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

const TResource* findResource(const ResourceTable& table, const std::string& name)
{
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

std::string resourceFault(const TResource& r)
{
    if (r.used > r.capacity)
        return std::string("Chybí "_w) + std::to_string(int64_t(r.used) - r.capacity) + " " + r.name;
    for (std::size_t i = r.taken.size(); i-- > 0;) {
        const int32_t v = r.taken[i];
        if (v < r.low || v > r.high)
            return r.name + std::string(" chybná hodnota "_w) + std::to_string(v);
        for (std::size_t j = i; j-- > 0;)
            if (r.taken[j] == v)
                return r.name + std::string(" duplicitní hodnota "_w) + std::to_string(v);
    }
    return {};
}

} // namespace qx
