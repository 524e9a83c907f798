#pragma once
// Memory images filled with known bytes, as a compilation would leave them,
// and the controller flash a download of them must produce.

#include "TImages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qx::test {

struct ImageSizes {
    int32_t code = 700;
    int32_t init = 60;
    int32_t constants = 40;
    int32_t data = 100;
};

// Every section gets a pattern of its own up to its used end; a vector, the
// top of the data section and the descriptor block (name, sums) get known
// values. The routine entries stay erased: the patterns are no program, and
// the simulated controller runs no routine whose entry is erased.
inline void fillImages(TImages& images, const ImageSizes& sizes = {}, const std::string& name = "Demo")
{
    images.resetAll();
    auto fill = [](TEPROM& image, int32_t used, int seed) {
        for (int32_t i = 0; i < used; ++i)
            image.AppendByte((i * 7 + seed * 31 + i / 256) & 0xFF);
    };
    fill(images.code(), sizes.code, 1);
    fill(images.init(), sizes.init, 2);
    fill(images.constants(), sizes.constants, 3);
    fill(images.data(), sizes.data, 4);
    writeVector(images.vectors(), 5, images.code().base + 0x10);
    TEPROM& data = images.data();
    data.WriteWord(data.end() - 256, 0x1234);
    data.WriteWord(data.end() - 2, 0xBEEF);
    TEPROM& desc = images.desc();
    desc.WriteLong(0xFF7FC0, 0);
    for (std::size_t i = 0; i <= name.size() && i < 38; ++i)
        desc.WriteByte(0xFF7FC4 + int32_t(i), i < name.size() ? uint8_t(name[i]) : 0);
    desc.WriteWord(0xFF7FF4, 0x1A2B);
    desc.WriteWord(0xFF7FF6, 0x3C4D);
    desc.WriteLong(0xFF7FFC, 0x00ABCDEF);
}

// Code flash (64 KiB, bank FE) and data flash (32 KiB, FF0000..FF7FFF) as a
// download of the images leaves them: the used parts of the sections, the
// vectors, the data's initial values and top after the constants, the
// descriptor block; 0xFF elsewhere.
struct Flash {
    std::vector<uint8_t> code = std::vector<uint8_t>(0x10000, 0xFF);
    std::vector<uint8_t> data = std::vector<uint8_t>(0x8000, 0xFF);
};

inline Flash expectedFlash(const TImages& images)
{
    Flash f;
    auto place = [](std::vector<uint8_t>& flash, const TEPROM& image, int32_t from, int32_t to, int32_t at) {
        for (int32_t a = from; a < to; ++a)
            flash[std::size_t(at + (a - from))] = image.bytes()[std::size_t(a - image.base)];
    };
    const TEPROM& code = images[ImageId::Code];
    const TEPROM& vectors = images[ImageId::Vectors];
    const TEPROM& init = images[ImageId::Init];
    const TEPROM& constants = images[ImageId::Const];
    const TEPROM& data = images[ImageId::Data];
    const TEPROM& desc = images[ImageId::Desc];
    place(f.code, code, code.base, code.wrPtr, code.base & 0xFFFF);
    place(f.code, vectors, vectors.base, vectors.end(), vectors.base & 0xFFFF);
    place(f.data, init, init.base, init.wrPtr, init.base & 0xFFFF);
    place(f.data, constants, constants.base, constants.wrPtr, constants.base & 0xFFFF);
    const int32_t dataFlash = (constants.end()) & 0xFFFF;
    place(f.data, data, data.base, data.wrPtr, dataFlash);
    place(f.data, data, data.end() - 256, data.end(), dataFlash + data.length - 256);
    place(f.data, desc, desc.base, desc.end(), desc.base & 0xFFFF);
    return f;
}

} // namespace qx::test
