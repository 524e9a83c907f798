#pragma once
// The help, generated from the module library: a contents page listing the
// modules by group, and one page per module with its description, pins,
// items with their limits and defaults, reached by the module's help
// keyword. Links between pages are "help:KEYWORD" and "help:contents".

#include <QString>

namespace qx {

class TLibrary;
class TPrototyp;

class THelpPages {
public:
    static constexpr const char* kScheme = "help";
    static constexpr const char* kContents = "contents";

    static QString Contents(const TLibrary& library);
    static QString Page(const TPrototyp& prototype);
    // The page for a link target ("help:KEYWORD" or "help:contents"); the
    // contents for anything unknown.
    static QString Resolve(const TLibrary& library, const QString& target);
};

} // namespace qx
