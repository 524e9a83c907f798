#pragma once
// Reads module definition files into the library registry: the directory
// scan ("Modules.def" first), the grammar of groups and modules, and the
// final located error text.

#include "TTokens.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace qx {

class TLibrary;
class TPrototyp;
class TProgressSink;
class TWarningSink;

class TLibReader : public TTokens {
public:
    TLibReader(TLibrary& library, TWarningSink* warnings = nullptr, TProgressSink* progress = nullptr);

    // Reads the whole start directory tree; sorts the registry by name on
    // success. Returns an empty text or the final error text.
    std::string loadLibrary(const std::filesystem::path& startDir);

    // Reads one file (its name as given is the name in messages; relative
    // symbol files are taken from baseDir). Raises Error with the plain
    // message; the reader's position stays at the error.
    void readFile(const std::filesystem::path& path, const std::string& displayName,
                  const std::filesystem::path& baseDir);

    // Reads definitions from a text (for tests and tools); relative symbol
    // files are taken from baseDir.
    void readText(const std::string& text, const std::string& displayName,
                  const std::filesystem::path& baseDir = {});

    // The final error text for a message raised at the reader's position.
    std::string locatedError(const std::string& message) const;

    int32_t itemIndex = 0;        // index of the next item of the module
    bool badDefinition = false;   // the module is discarded at its end
    TPrototyp* current = nullptr; // the prototype being filled

private:
    TLibrary& library_;
    TWarningSink* warnings_;
    TProgressSink* progress_;
    std::filesystem::path baseDir_;
};

// Loads the library of a start directory into a registry; empty text on
// success, else the final error text.
std::string loadLibrary(TLibrary& library, const std::filesystem::path& startDir,
                        TWarningSink* warnings = nullptr, TProgressSink* progress = nullptr);

} // namespace qx
