#include "TPrototypItem.h"

#include <utility>

namespace qx {

TPrototypItem::TPrototypItem(std::string n, int32_t s, int32_t f) : name(std::move(n)), size(s), format(f)
{
    setDefaultLimits();
}

int32_t TPrototypItem::defaultLow(int32_t size, int32_t format)
{
    if (format >= 0)
        return 0;
    if (size >= 32)
        return INT32_MIN;
    if (size <= 0)
        return 0;
    return int32_t(-(int64_t(1) << (size - 1)));
}

int32_t TPrototypItem::defaultHigh(int32_t size, int32_t format)
{
    if (size >= 32)
        return format >= 0 ? int32_t(0xFFFFFFFFu) : INT32_MAX;
    if (size <= 0)
        return 0;
    if (format < 0)
        return int32_t((int64_t(1) << (size - 1)) - 1);
    return int32_t((int64_t(1) << size) - 1);
}

void TPrototypItem::setDefaultLimits()
{
    low = defaultLow(size, format);
    high = defaultHigh(size, format);
}

bool TPrototypItem::answersTo(const std::string& text) const
{
    return qx::answersTo(name, aliases, text);
}

} // namespace qx
