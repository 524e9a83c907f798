#pragma once
// The data section of the controller's RAM as the tool addresses it: values
// are read and written only inside [start, start + size), and offsets sent
// to the controller count from start.

#include "ControllerMemory.h"

#include <cstdint>

namespace qx {

struct TRamArea {
    uint32_t start = layout::kData.base;
    uint32_t size = layout::kData.length;

    // Whether all `width` bytes from the byte address lie in the section.
    bool holds(int64_t byteAddress, int64_t width) const
    {
        return byteAddress >= int64_t(start) && byteAddress + width <= int64_t(start) + int64_t(size);
    }
    // The offset sent for a byte address, truncated to 16 bits.
    uint16_t offsetOf(int64_t byteAddress) const { return uint16_t(byteAddress - int64_t(start)); }
};

} // namespace qx
