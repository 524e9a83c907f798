#pragma once
// The element properties dialog as a model: the rows of the three pages,
// the label choices and Apply. A dialog shows it and writes the edits back
// into the rows; the engine applies it as one step of the history
// (TSheetEditor::ApplyProperties). Messages of failed rows go to the
// project's Message and are also returned by Apply.

#include "Cp1250.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class TGrafPrvek;

inline constexpr std::string_view kPropertiesCaption = "Vlastnosti prvku "_w;
inline constexpr std::string_view kPageInputs = "Vstupy";
inline constexpr std::string_view kPageOutputs = "Výstupy"_w;
inline constexpr std::string_view kPageParameters = "Parametry";
inline constexpr std::string_view kColumnName = "Název"_w;
inline constexpr std::string_view kColumnValue = "Hodnota";
inline constexpr std::string_view kColumnAlias = "Alias";
inline constexpr std::string_view kColumnUpper = "Horní"_w;
inline constexpr std::string_view kColumnLower = "Dolní"_w;
inline constexpr std::string_view kButtonConfirm = "Potvrdit";
inline constexpr std::string_view kButtonCancel = "Zrušit"_w;
inline constexpr std::string_view kButtonApply = "Aplikuj";

class TElementProperties {
public:
    enum Page { Inputs = 0, Outputs = 1, Parameters = 2 };
    static constexpr std::array<std::string_view, 3> kPages = { kPageInputs, kPageOutputs, kPageParameters };
    static constexpr int32_t kRowHeight = 24;

    struct Row {
        int32_t item = -1;      // index among the element's items
        std::string label;      // item name + " :"
        std::string value;      // the value edit's text
        std::string alias;      // the alias edit's text
        bool valueEnabled = true;
        bool aliasEnabled = true;
        std::string shownValue; // what the edits showed when opened
        std::string shownAlias;
    };

    // Builds the rows from the element as it is now (offline or online).
    explicit TElementProperties(TGrafPrvek& element);

    std::string Caption() const;
    const std::vector<Row>& Rows(Page page) const { return pages_[page]; }
    bool PageShown(Page page) const { return !pages_[page].empty(); }

    // Edits, by item name (as the dialog's edits would change them); false
    // when no row of the dialog shows that item.
    bool SetValue(const std::string& itemName, const std::string& text);
    bool SetAlias(const std::string& itemName, const std::string& text);
    // The chosen option button of the "Horní" ("Dolní") column: an item
    // name, or empty for none. False when no row shows the item.
    bool ChooseUpper(const std::string& itemName);
    bool ChooseLower(const std::string& itemName);
    int32_t Upper() const { return upper_; }
    int32_t Lower() const { return lower_; }

    // Walks the rows of all pages, storing label choices, changed values and
    // changed aliases; a failed row's message is shown and the walk goes on.
    // Returns the messages.
    std::vector<std::string> Apply();

    TGrafPrvek& Element() const { return element_; }

private:
    Row* find(const std::string& itemName);

    TGrafPrvek& element_;
    std::array<std::vector<Row>, 3> pages_;
    int32_t upper_ = -1;
    int32_t lower_ = -1;
};

} // namespace qx
