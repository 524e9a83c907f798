#include "TImages.h"

#include "Error.h"

#include <string>

namespace qx {

TImages::TImages()
{
    for (const ImageLayout& l : kImageLayouts)
        images_[std::size_t(l.id)].Create(std::string(l.name), l.base, l.length);
}

void TImages::resetAll()
{
    for (TEPROM& image : images_)
        image.Reset();
}

TEPROM* TImages::containing(int32_t address)
{
    for (TEPROM& image : images_)
        if (image.contains(address))
            return &image;
    return nullptr;
}

int32_t vectorSlotAddress(const TEPROM& vectors, int32_t number)
{
    return int32_t(int64_t(vectors.base) + 252 - 4 * int64_t(number));
}

int32_t vectorValue(int32_t address)
{
    return int32_t(uint32_t(address) * 256u + 0x63u);
}

int32_t writeVector(TEPROM& vectors, int32_t number, int32_t address)
{
    const int32_t slot = vectorSlotAddress(vectors, number);
    if (vectors.ReadLong(slot) != -1)
        throw Error("Multiple usage vector " + std::to_string(number));
    vectors.WriteLong(slot, vectorValue(address));
    return slot;
}

} // namespace qx
