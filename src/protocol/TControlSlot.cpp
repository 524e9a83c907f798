#include "TControlSlot.h"

#include "LittleEndian.h"

#include <algorithm>

namespace qx {

TControlSlot TControlSlot::decode(std::span<const uint8_t, control::kSlotSize> b)
{
    return { le::get32(&b[0]), le::get32(&b[4]), le::get16(&b[8]), le::get16(&b[10]) };
}

std::array<uint8_t, control::kSlotSize> TControlSlot::encode() const
{
    std::array<uint8_t, control::kSlotSize> b {};
    le::put32(&b[0], passes);
    le::put32(&b[4], value);
    le::put16(&b[8], wordAddress);
    le::put16(&b[10], mask);
    return b;
}

TControlSlot TControlSlot::in(std::span<const uint8_t, control::kSize> block, std::size_t index)
{
    return decode(block.subspan(index * control::kSlotSize).first<control::kSlotSize>());
}

void TControlSlot::storeIn(std::span<uint8_t, control::kSize> block, std::size_t index) const
{
    const auto bytes = encode();
    std::copy(bytes.begin(), bytes.end(), block.begin() + std::ptrdiff_t(index * control::kSlotSize));
}

} // namespace qx
