#pragma once
// The user-block export: a compiled project becomes a library module. Its
// interface inputs are the project's unbound source links (each with an
// alias), its outputs the definition links that carry an alias, its internal
// items the items of the project's elements, its constraints those of the
// elements' modules, and its code sections the project's fragments in the
// order compilation runs them; the symbol bitmap shows the pins with the
// first five characters of their aliases.

#include "TImages.h"

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

namespace qx {

class TProjekt;

struct TBlock {
    std::string name;               // the project name
    std::vector<std::string> lines; // the module definition text
    QImage symbol;                  // 8 bits per pixel
};

// Builds the definition and the symbol of a compiled project. Raises Error
// with the message ("Nutno nejdříve provést kompilaci (Ctrl+F9)" when the
// project is not compiled). Re-sorts the sheets and link registries as
// compilation does and changes nothing else.
TBlock Export(TProjekt& project);

// What the "Vytvoř blok" command and quorix-cli export get back.
struct TBlockExportResult {
    bool ok = false;
    // "Uživatelský blok " + name + " uložen." or the error message.
    std::string message;
    std::filesystem::path definition; // NAME.def, written on success
    std::filesystem::path bitmap;     // NAME.bmp, written on success
};

// The directory user blocks go to: library/users under the start directory,
// where the library scan finds them.
std::filesystem::path userBlockDir(const std::filesystem::path& startDir);

// The whole command on the thread that owns the project: compiles the
// project in block mode into scratch images (so a session's images are
// never replaced by a block build), exports it and writes NAME.def and
// NAME.bmp into `dir` (created when missing). Nothing is written on failure.
// The project's compiled flag is left as it was before, because the images
// a session downloads were not produced by this compilation.
TBlockExportResult ExportBlock(TProjekt& project, const std::filesystem::path& dir);

} // namespace qx
