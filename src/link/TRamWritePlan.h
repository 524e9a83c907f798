#pragma once
// A single value written into the controller's RAM, planned as the parts
// the controller receives: a bit as an OR or AND mask on its word, a byte as
// an AND then an OR on its word, a word or long as plain data (area 9).
// Addresses are bit addresses (byte address * 8 + bit) in the data section
// [start, start + size). Planning checks range and alignment and raises
// Error with the message the user sees.

#include "TRamArea.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qx {

struct TRamWritePlan {
    struct Part {
        uint8_t area;     // 9, 16 (AND) or 17 (OR)
        uint16_t offset;  // from the start of the data section
        std::vector<uint8_t> data;
    };
    std::vector<Part> parts; // one, or two for a byte

    static TRamWritePlan bit(const TRamArea& ram, int64_t bitAddress, int64_t value);
    static TRamWritePlan byte(const TRamArea& ram, int64_t bitAddress, int64_t value);
    static TRamWritePlan word(const TRamArea& ram, int64_t bitAddress, int64_t value);
    static TRamWritePlan longValue(const TRamArea& ram, int64_t bitAddress, int64_t value);
    // By size in bits: 1, 8, 16 or 32.
    static TRamWritePlan sized(const TRamArea& ram, int size, int64_t bitAddress, int64_t value);

    // Performs the write on a RAM image (bytes from the data section start),
    // as the controller does; what would fall outside the image is skipped.
    void applyTo(std::span<uint8_t> ram) const;
};

} // namespace qx
