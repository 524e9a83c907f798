#pragma once
// A link: a named label joining signals by name across all sheets of a
// project. Source links make a signal available; target links either define
// it (definition links) or feed it through an operator (contribution links,
// whose label begins with the operator character).

#include "Cp1250.h"
#include "TBod.h"

#include <array>
#include <string>
#include <vector>

namespace qx {

// One entry of the link's format menu: component name, caption, format code.
struct TFormatEntry {
    std::string_view component;
    std::string_view caption;
    int32_t code;
    bool acts; // "Float" carries the float code but does nothing
};

class TOdkaz : public TBod {
public:
    static constexpr std::array<TFormatEntry, 7> kFormatMenu = { {
        { "OFDefaultni", "Defaultní"_w, 0, true },
        { "OFBinarni", "Binární"_w, 2, true },
        { "OFDesitkovy", "Desítkový"_w, 10, true },
        { "OFHexadecimalni", "Hexadecimální"_w, 16, true },
        { "OFCelociselny", "Celočíselný"_w, -10, true },
        { "OFCasovy", "Časový údaj"_w, 60, true },
        { "Float1", "Float", -1, false },
    } };

    static constexpr std::string_view kOperators = "&+-=^|";

    TOdkaz(TSchema& sheet, bool source, std::string label);

    // Letter, "_", "~" or a character of code 128 and above.
    static bool IsIdentStart(char c);
    // A character that makes a target link a contribution: none of letters,
    // digits, "_", "~", "?" and characters of code 128 and above.
    static bool IsOperatorChar(char c);
    // The label a new target link gets: "?" in front unless it begins with
    // "?", an identifier-start character or one of kOperators.
    static std::string CreationLabel(const std::string& label);

    std::string KindName() const override { return "TOdkaz"; }
    std::string Name() const override;
    void SnapPosition(int32_t& px, int32_t& py) const override;
    void Activate(const std::string& command) override;
    void Detach() override;

    bool SignalKind() const override;
    int32_t SignalSize() const override;
    int32_t SignalFormat() const override;
    // Never shows a message: a label whose expression does not evaluate
    // answers 0 (ExpressionError tells why).
    int32_t SignalValue() const override;
    int32_t SignalAddress() const override;
    int32_t AnchorX() const override;
    int32_t AnchorY() const override;
    // A source link's binding to its definition is never drawn; a target
    // link's wire only when its target lies on the same sheet.
    bool DrawsWire() const override { return !source && target && target->sheet == sheet; }

    TOdkaz* AsLink() override { return this; }
    const TOdkaz* AsLink() const override { return this; }

    bool IsSource() const { return source; }
    bool IsTarget() const { return !source; }
    // The operator character of a contribution link, 0 for none.
    char OperatorChar() const;
    bool IsContribution() const { return OperatorChar() != 0; }
    bool IsDefinition() const { return !source && OperatorChar() == 0; }

    void SetFormat(int32_t code);
    // Labels and aliases are written in the scheme file: a text with a
    // double quote or a line break is refused with an Error.
    void SetAlias(const std::string& text);
    // Raises "TOdkaz:" + name + " Incorrect write of addr:0x" + address when
    // the link already has an address and the new one is not -1.
    void SetAddress(int32_t newAddress);
    // Takes a new label, leaving and re-entering the registries.
    void Relabel(const std::string& text);

    // " " + label + " " while names are shown or printing, else the value.
    std::string DisplayText() const;
    // Sizes the box to the displayed text; a source link keeps its anchor
    // (grows to the left), a target link grows to the right.
    void UpdateSize();

    // Chooses an entry of kFormatMenu; the entry whose code equals the
    // format is the checked one.
    void ChooseFormat(std::size_t entry);
    // Component names of the popup-menu entries shown for this link.
    std::vector<std::string> MenuEntries() const;

    // Whether the in-place editor may open.
    bool CanEdit() const;
    // The editor's initial text and its list.
    std::string EditorText() const;
    std::vector<std::string> EditorList() const;
    // "Chybný výraz(" + error + "):" + name when the label is a number or
    // constant expression that does not evaluate; empty otherwise.
    std::string ExpressionError() const;

    // The text the editor was left with: offline a relabel (a faulty
    // constant expression then shown as the message of ExpressionError),
    // online a write of the evaluated value. Raises "Chybná hodnota(" +
    // error + "):" + text.
    void EditDone(const std::string& text);
    // Evaluates a text and writes it to the controller at the link's address.
    void WriteValue(const std::string& text);

    bool source;
    int32_t format = 0;
    std::string label;
    std::string alias;
    bool editing = false;
    bool duplicate = false;
    int32_t address = -1;
    TOdkaz* definition = nullptr;
    // In one of the project's registries (links on the clipboard sheet are not).
    bool registered = false;

private:
    // Whether the label is a number or constant expression; its value (0 when
    // it does not evaluate) and the message of a fault.
    bool constantValue(int32_t& value, std::string& error) const;
};

} // namespace qx
