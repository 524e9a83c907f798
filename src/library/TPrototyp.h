#pragma once
// A library module as read from its definition file: name and aliases,
// symbol picture and pin positions, items, assembly code sections, state
// pictures, click events and the constraints compilation checks.
//
// The symbol is a QImage in which white (0xFFFFFF) is transparent; the
// library window shows it later. Prototypes live in the library registry
// (TLibrary), which owns them.

#include "TAlias.h"
#include "TPrototypItem.h"

#include <QImage>
#include <QPoint>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class TWarningSink;

// One click event of an element: an area, an optional condition on an item
// and the assignments (target item, expression text) it makes.
struct TClickEvent {
    int32_t left = 0;
    int32_t right = 9999;
    int32_t top = 0;
    int32_t bottom = 9999;
    int32_t condItem = -1; // item index, -1 for no condition
    int32_t condLow = 0;
    int32_t condHigh = 0;
    std::vector<int32_t> targets;         // item indices
    std::vector<std::string> expressions; // parallel to targets
};

// One assembly code section: its number and its lines verbatim.
struct TCodeSection {
    int32_t number = 0;
    std::vector<std::string> lines;
};

// A picture drawn over the element when the watched item's value lies in
// [low, high] (low and high scaled by a percent item when one is given).
struct TStatePicture {
    int32_t item = -1;     // watched item index
    int32_t lowItem = -1;  // percent item of the low bound, -1 none
    int32_t highItem = -1; // percent item of the high bound, -1 none
    int32_t low = 0;
    int32_t high = 0;
    int32_t dx = 0;
    int32_t dy = 0;
    QImage picture;
};

// The six code-section lists, in this order.
enum class TSectionKind { Init = 0, Load, Run, Store, NoStep, Do1ms };
inline constexpr int kSectionKinds = 6;
inline constexpr std::array<std::string_view, kSectionKinds> kSectionKeywords = {
    "init", "load", "run", "store", "nostep", "do1ms"
};

class TPrototyp {
public:
    // A prototype with version 0, clear flags, zero counts and label and
    // DebugSwitch indices -1; the hint is the name. The registry takes it
    // (TLibrary::add); the symbol is loaded with loadSymbol.
    TPrototyp(std::string group, std::string name);

    // Loads the symbol from a drawing-command text ("*...") or a bitmap file
    // (relative names against baseDir) and finds the pins in it. A failure
    // leaves symbolError set and symbolName empty; raises only the errors of
    // a bad drawing-command text. Pin grid violations go to the warning sink.
    void loadSymbol(const std::string& source, const std::filesystem::path& baseDir, TWarningSink* warnings);

    // Finds the pins in the symbol: input runs in the leftmost column,
    // output runs in the rightmost; warns about pins off the 8-pixel grid.
    void findPins(TWarningSink* warnings);

    // True when the name or one of the alias names equals the text.
    bool answersTo(const std::string& text) const;

    // From the last item to the first: the index of the item whose name or
    // alias equals the text, -1 for none.
    int32_t itemIndex(const std::string& text) const;

    std::vector<TCodeSection>& sections(TSectionKind kind) { return codeSections[std::size_t(kind)]; }
    const std::vector<TCodeSection>& sections(TSectionKind kind) const { return codeSections[std::size_t(kind)]; }

    // The help keyword: the name with every character that is not an ASCII
    // letter or digit replaced by "_".
    std::string helpKeyword() const;

    std::vector<std::string> description; // description lines
    std::string name;
    std::string group;
    std::string target;                   // hardware the module needs, empty none
    std::vector<TAlias> aliases;
    int32_t version = 0;
    bool unique = false;
    bool rare = false;
    std::vector<std::string> globalExclude;
    std::vector<std::string> globalDemand;
    std::vector<std::string> localExclude;
    std::vector<std::string> localDemand;
    std::vector<TClickEvent> click;
    std::vector<TClickEvent> altClick;
    std::vector<TClickEvent> ctrlClick;
    std::vector<TClickEvent> shiftClick;
    std::string symbolError;              // empty when the symbol loaded
    int32_t inputs = 0;
    int32_t outputs = 0;
    int32_t params = 0;
    std::vector<TPrototypItem> items;
    int32_t upper = -1;                   // default upper label item
    int32_t lower = -1;                   // default lower label item
    int32_t debugSwitch = -1;             // DebugSwitch item
    std::string symbolName;               // symbol source once loaded, else empty
    std::vector<QPoint> pins;             // inputs first, then outputs
    std::array<std::vector<TCodeSection>, kSectionKinds> codeSections;
    std::vector<TStatePicture> states;
    std::string hint;                     // name, or name + ":" + description

    QImage symbol;                        // white is transparent
};

} // namespace qx
