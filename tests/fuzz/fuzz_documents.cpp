// Project and scheme files: any text must read to a project or end in an
// error text, never in a crash or a hang; and whatever was read must write
// out as a file that reads back to the same text.

#include "FuzzLibrary.h"
#include "FuzzGui.h"

#include "Error.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "TTokens.h"
#include "TextFile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Items with mappings, aliases, label items and every display format, beside
// the standard modules.
const char* const kExtraModules = R"(
skupina Test {
  prvek MAP ("*48,32; outlbox(8,2,32,28); moveto(0,8); lineto(8,8); moveto(40,8); lineto(48,8);") {
    alias M[B3 = 1, W = 7];
    bit *IN;
    word Q;
    byte W / = 0x5A;
    bit B3 (Bit3) \ @W+3;
    byte LO @W;
    hex word H = 0 < 0, 0x0FFF >;
    fixed F = 1.5;
    time dword T = 1:30;
    float R = 1;
  };
};
)";

qx::TLibrary& library()
{
    return fuzzLibrary(kExtraModules);
}

std::string projectText(qx::TProjekt& project)
{
    std::vector<std::string> lines;
    project.Write(lines);
    return qx::joinLines(lines);
}

std::string sheetText(qx::TSchema& sheet)
{
    std::vector<std::string> lines;
    sheet.Write(lines, "");
    return qx::joinLines(lines);
}

// A text that was written must read without error and write the same again.
void checkProjectRoundTrip(const std::string& written)
{
    qx::TProjekt again(&library());
    qx::TTokens tokens(written);
    try {
        again.ReadBlock(tokens);
    } catch (const qx::Error&) {
        std::abort();
    }
    if (projectText(again) != written)
        std::abort();
}

void checkSheetRoundTrip(const std::string& written)
{
    qx::TProjekt again(&library());
    qx::TSchema* sheet = again.NewSheet();
    qx::TTokens tokens(written);
    try {
        sheet->Read(tokens);
    } catch (const qx::Error&) {
        std::abort();
    }
    if (sheetText(*sheet) != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureGuiApplication();
    const std::string text(reinterpret_cast<const char*>(data), size);

    {
        qx::TProjekt project(&library());
        qx::TTokens tokens(text);
        bool read = true;
        try {
            project.ReadBlock(tokens);
        } catch (const qx::Error&) {
            read = false;
        }
        if (read) {
            // The first writing settles what reading normalises (snapped
            // positions, element order, "?" in front of unusable labels).
            qx::TProjekt settled(&library());
            qx::TTokens first(projectText(project));
            try {
                settled.ReadBlock(first);
            } catch (const qx::Error&) {
                std::abort();
            }
            checkProjectRoundTrip(projectText(settled));
        }
    }
    {
        qx::TProjekt project(&library());
        qx::TSchema* sheet = project.NewSheet();
        qx::TTokens tokens(text);
        try {
            sheet->Read(tokens);
        } catch (const qx::Error&) {
            if (!sheet->elements.empty() || !sheet->wires.empty() || !sheet->comments.empty())
                std::abort(); // a failed read leaves nothing behind
            return 0;
        }
        qx::TProjekt settled(&library());
        qx::TSchema* copy = settled.NewSheet();
        qx::TTokens first(sheetText(*sheet));
        try {
            copy->Read(first);
        } catch (const qx::Error&) {
            std::abort();
        }
        checkSheetRoundTrip(sheetText(*copy));
    }
    return 0;
}
