#pragma once
// Small controller programs for runtime tests: each routine is assembler
// text that the built-in assembler puts into the images as compilation
// would (bank load, the millisecond-counter prologue, RETP or RETI), with
// the entries in the descriptor block; `load` puts the images into the
// simulated controller's flash.

#include "SymbolTable.h"
#include "TCompiler.h"
#include "TImages.h"
#include "TResource.h"
#include "TSimRuntime.h"
#include "TextFile.h"

#include <string>
#include <vector>

namespace qx::test {

// The images as a download leaves them in the controller: the initial data
// where the runtime copies it from at a reset, the rest at their addresses.
inline void loadImages(sim::TSimRuntime& rt, const TImages& images)
{
    for (const TEPROM& image : images.all()) {
        const uint32_t at = image.name == "Data" ? layout::kInitialData : uint32_t(image.base);
        rt.bus().load(at, image.bytes());
    }
}

struct SimProgram {
    static constexpr int32_t kMsCounter = 0x0600; // the long the Do1ms prologue counts up

    TImages images;
    SymbolTable globals;
    ResourceTable resources;

    SimProgram()
    {
        for (int32_t a = 0; a < 0x100; ++a) // the first 256 bytes start as 0
            images.data().WriteByte(images.data().base + a, 0);
        images.data().wrPtr = kMsCounter + 4;
    }

    // Empty text: the routine is left out (its entry stays erased).
    void init(const std::string& text) { routine(desc::kInitEntry, images.init(), 0, text, false, false); }
    void do1ms(const std::string& text) { routine(desc::kDo1msEntry, images.init(), 4, text, true, true); }
    void nostep(const std::string& text) { routine(desc::kNostepEntry, images.init(), 0, text, false, false); }
    void code(const std::string& text) { routine(desc::kCodeEntry, images.code(), 0, text, false, false); }

    // Initial value of a RAM word.
    void word(int32_t address, int32_t value) { images.data().WriteWord(address, value); }

    void load(sim::TSimRuntime& rt) const { loadImages(rt, images); }

private:
    void routine(uint32_t slot, TEPROM& image, int32_t bank, const std::string& text, bool countMs, bool reti)
    {
        if (image.wrPtr & 1)
            image.wrPtr++;
        images.desc().WriteLong(int32_t(slot), image.wrPtr);
        TCompiler c(images, globals, resources);
        c.setCodeImage(&image);
        c.LoadRegisterBank(bank);
        // incl [0x0600]; movl xwa,[0x0600]; movl rl1,xwa
        if (countMs)
            for (int b : { 0x71, 0x5F, 0x00, 0x06 })
                image.AppendByte(b);
        for (int b : { 0x71, 0x9F, 0x00, 0x06, 0x71, 0xA2 })
            image.AppendByte(b);
        c.Assemble(nullptr, splitLines(text));
        image.AppendByte(reti ? 0x6B : 0x66); // reti / retp
    }
};

} // namespace qx::test
