#pragma once
// Reads module definition files into the library registry: the directory
// scan ("Modules.def" first), the grammar of groups and modules, and the
// final located error text.

#include "TTokens.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace qx {

class TLibrary;
class TPrototyp;
class TProgressSink;
class TWarningSink;
struct TPrototypItem;

class TLibReader : public TTokens {
public:
    TLibReader(TLibrary& library, TWarningSink* warnings = nullptr, TProgressSink* progress = nullptr);

    // Reads the whole start directory tree; sorts the registry by name on
    // success. Returns an empty text or the final error text.
    std::string loadLibrary(const std::filesystem::path& startDir);

    // Reads one file; displayName is the file name in messages and relative
    // picture files are taken from the file's directory. Raises Error with
    // the plain message; the reader's position stays at the error.
    void readFile(const std::filesystem::path& path, const std::string& displayName);

    // Reads definitions from a text (for tests and tools); relative picture
    // files are taken from baseDir.
    void readText(const std::string& text, const std::string& displayName,
                  const std::filesystem::path& baseDir = {});

    // The final error text for a message raised at the reader's position:
    // file, 1-based line and column, or the end-of-file form.
    std::string locatedError(const std::string& message) const;

    int32_t itemIndex = 0;        // index of the next item of the module
    bool badDefinition = false;   // the module is discarded at its end
    TPrototyp* current = nullptr; // the prototype being filled

private:
    struct Qualifiers {
        bool isConst = false;
        bool isVar = false;
        bool isMutable = false;
    };
    enum class DeclKind { Typed, Debug, Inherit };

    void readLines();
    void readModule(const std::string& name);
    bool attribute(const std::string& keyword);
    void pinList(bool inputs);
    void nameList(const std::string& scope);
    void aliasList();
    void statement(std::string keyword);
    bool section(const std::string& keyword);
    void description();
    void declarators(const Qualifiers& q, DeclKind kind, int32_t size, int32_t format, int32_t inherit);
    void modifiers(TPrototypItem& item, std::string& next);
    void itemAliases(TPrototypItem& item);
    void codeSection(const std::string& keyword);
    void showSection();
    void eventSection(const std::string& keyword);
    int32_t integer(const std::string& token);
    int32_t integer() { return integer(GetToken()); }
    // The tokens up to the matching close character, concatenated; the open
    // character has been taken.
    std::string bracketed(char open, char close);
    int32_t itemOrFail(const std::string& name, const std::string& message);
    void progressNow();

    void scanStart(const std::filesystem::path& dir);
    void scanDirectory(const std::filesystem::path& dir);
    struct Entry {
        std::string name; // native file name
        std::filesystem::path path;
        bool directory;
    };
    static std::vector<Entry> listDirectory(const std::filesystem::path& dir);
    void readDefFiles(const std::vector<Entry>& entries, bool skipModulesDef);

    TLibrary& library_;
    TWarningSink* warnings_;
    TProgressSink* progress_;
    std::filesystem::path baseDir_;
    std::string groupName_;         // the active group
    TPrototyp* redefined_ = nullptr; // the prototype the current module redefines
    std::set<std::filesystem::path> visited_;
};

// Loads the library of a start directory into a registry; empty text on
// success, else the final error text.
std::string loadLibrary(TLibrary& library, const std::filesystem::path& startDir,
                        TWarningSink* warnings = nullptr, TProgressSink* progress = nullptr);

} // namespace qx
