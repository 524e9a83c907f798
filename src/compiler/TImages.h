#pragma once
// The six memory images of a project, in their fixed order, with their
// controller addresses, and the interrupt vector slots of the Vectors image.

#include "ControllerMemory.h"
#include "TEPROM.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qx {

enum class ImageId { Code, Vectors, Init, Const, Data, Desc };

struct ImageLayout {
    ImageId id;
    std::string_view name;
    int32_t base;
    int32_t length;
};

// Code, Vectors, Init, Const, Data, Desc: the controller's memory map.
inline constexpr std::array<ImageLayout, 6> kImageLayouts = { {
    { ImageId::Code, layout::kCode.name, int32_t(layout::kCode.base), int32_t(layout::kCode.length) },
    { ImageId::Vectors, layout::kVectors.name, int32_t(layout::kVectors.base), int32_t(layout::kVectors.length) },
    { ImageId::Init, layout::kInit.name, int32_t(layout::kInit.base), int32_t(layout::kInit.length) },
    { ImageId::Const, layout::kConst.name, int32_t(layout::kConst.base), int32_t(layout::kConst.length) },
    { ImageId::Data, layout::kData.name, int32_t(layout::kData.base), int32_t(layout::kData.length) },
    { ImageId::Desc, layout::kDesc.name, int32_t(layout::kDesc.base), int32_t(layout::kDesc.length) },
} };

class TImages {
public:
    // Creates all six images, reset.
    TImages();

    TEPROM& operator[](ImageId id) { return images_[std::size_t(id)]; }
    const TEPROM& operator[](ImageId id) const { return images_[std::size_t(id)]; }
    TEPROM& code() { return (*this)[ImageId::Code]; }
    TEPROM& vectors() { return (*this)[ImageId::Vectors]; }
    TEPROM& init() { return (*this)[ImageId::Init]; }
    TEPROM& constants() { return (*this)[ImageId::Const]; }
    TEPROM& data() { return (*this)[ImageId::Data]; }
    TEPROM& desc() { return (*this)[ImageId::Desc]; }

    // The images in their fixed order.
    std::array<TEPROM, 6>& all() { return images_; }
    const std::array<TEPROM, 6>& all() const { return images_; }

    void resetAll();

    // The image holding an address, or nullptr.
    TEPROM* containing(int32_t address);

private:
    std::array<TEPROM, 6> images_;
};

// Interrupt vectors: vector n occupies the long at Vectors base + 252 - 4n;
// a free slot reads -1; a vector for code address a is a * 256 + 0x63.
int32_t vectorSlotAddress(const TEPROM& vectors, int32_t number);
int32_t vectorValue(int32_t address);

// Writes vector `number` for `address`; raises "Multiple usage vector " +
// number when the slot is taken, or the image's error when the number lies
// outside the image. Returns the slot address.
int32_t writeVector(TEPROM& vectors, int32_t number, int32_t address);

} // namespace qx
