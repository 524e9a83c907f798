// Module definition files: any text must end in success or in a located
// error text, never in a crash or a hang.

#include "FuzzGui.h"

#include "Error.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TWarningSink.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureGuiApplication();
    const std::string text(reinterpret_cast<const char*>(data), size);
    qx::TLibrary library;
    qx::TWarningList warnings;
    qx::TLibReader reader(library, &warnings);
    try {
        reader.readText(text, "fuzz.def", "/nonexistent-quorix-fuzz");
    } catch (const qx::Error& e) {
        if (reader.locatedError(e.message()).rfind("Error in \"fuzz.def\" line ", 0) != 0)
            std::abort();
        return 0;
    }
    // A module that was kept has consistent counts.
    for (const auto& p : library.prototypes())
        if (p->params != int32_t(p->items.size()) - p->inputs - p->outputs || p->params < 0)
            std::abort();
    return 0;
}
