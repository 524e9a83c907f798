#pragma once
// The page of every sheet and how it prints: size in sheet pixels, margins
// in millimetres, the grid switch and the company logo of the title block.
// Owned by the project; the settings file's PrintSet section fills it at
// start and keeps it across runs.

#include "Cp1250.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

struct TPageSize {
    std::string_view caption; // as the page layout dialog offers it
    int32_t width;
    int32_t height;
};

// Captions at namespace scope: clang 14 cannot take a "_w" literal inside
// a braced initializer.
inline constexpr std::string_view kPageA4Landscape = "A4 na šířku"_w;
inline constexpr std::string_view kPageA4Portrait = "A4 na výšku"_w;
inline constexpr std::string_view kPageA3Landscape = "A3 na šířku"_w;
inline constexpr std::string_view kPageA3Portrait = "A3 na výšku"_w;

struct TPageSetup {
    // The page sizes offered, by index (PrintSet/Page).
    static constexpr std::array<TPageSize, 4> kSizes { {
        { kPageA4Landscape, 1084, 756 },
        { kPageA4Portrait, 756, 1084 },
        { kPageA3Landscape, 1512, 1084 },
        { kPageA3Portrait, 1084, 1512 },
    } };

    int32_t width = 1084;
    int32_t height = 756;
    // Margins in millimetres.
    int32_t left = 5;
    int32_t top = 5;
    int32_t right = 5;
    int32_t bottom = 5;
    // Dots at every multiple of 8 inside the page.
    bool grid = false;
    // The logo picture's file name (empty: none).
    std::string logoFile { "logo.bmp" };

    // Takes the size of page index i (0..3); an index out of range keeps
    // the current size. Returns whether it was taken.
    bool SetSize(int index)
    {
        if (index < 0 || index >= int(kSizes.size()))
            return false;
        width = kSizes[size_t(index)].width;
        height = kSizes[size_t(index)].height;
        return true;
    }
    // The index of the current size, -1 for a size not in the table.
    int SizeIndex() const
    {
        for (size_t i = 0; i < kSizes.size(); ++i)
            if (kSizes[i].width == width && kSizes[i].height == height)
                return int(i);
        return -1;
    }
};

} // namespace qx
