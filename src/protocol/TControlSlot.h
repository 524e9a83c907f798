#pragma once
// The control block (area 13): 8 breakpoint slots of 12 bytes. A slot is
// armed while its passes are not 0; its condition is on the RAM word at the
// word address, (word AND mask) = (value AND mask), or with mask 0 the long
// there equal to the value. All zeros is the cleared state.
//
//   0 passes (32)   4 compare value (32)   8 word address (16)   10 mask (16)

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qx {

namespace control {
inline constexpr int kSlots = 8;
inline constexpr int kSlotSize = 12;
inline constexpr int kSize = kSlots * kSlotSize;
} // namespace control

using TControlBlock = std::array<uint8_t, control::kSize>;

struct TControlSlot {
    uint32_t passes = 0;
    uint32_t value = 0;
    uint16_t wordAddress = 0;
    uint16_t mask = 0;

    static TControlSlot decode(std::span<const uint8_t, control::kSlotSize> bytes);
    std::array<uint8_t, control::kSlotSize> encode() const;

    // The slot of the given index within a control block.
    static TControlSlot in(std::span<const uint8_t, control::kSize> block, std::size_t index);
    void storeIn(std::span<uint8_t, control::kSize> block, std::size_t index) const;

    bool operator==(const TControlSlot&) const = default;
};

} // namespace qx
