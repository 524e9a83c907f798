#include "TOdkaz.h"

#include "Cp1250.h"
#include "DocumentFiles.h"
#include "Error.h"
#include "HexText.h"
#include "QueryGuard.h"
#include "TItem.h"
#include "TModelEvents.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "ValueFormat.h"

#include <algorithm>
#include <unordered_set>

namespace qx {

TOdkaz::TOdkaz(TSchema& owner, bool isSource, std::string text)
    : TBod(owner), source(isSource), label(std::move(text))
{
}

bool TOdkaz::IsIdentStart(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || c == '_' || c == '~' || b >= 128;
}

bool TOdkaz::IsOperatorChar(char c) { return !isIdentChar(c) && c != '?'; }

std::string TOdkaz::CreationLabel(const std::string& text)
{
    if (text.empty())
        return "?";
    const char c = text.front();
    if (c == '?' || IsIdentStart(c) || kOperators.find(c) != std::string_view::npos)
        return text;
    return "?" + text;
}

char TOdkaz::OperatorChar() const
{
    if (source || label.empty() || !IsOperatorChar(label.front()))
        return 0;
    return label.front();
}

std::string TOdkaz::Name() const { return OperatorChar() ? label.substr(1) : label; }

void TOdkaz::SnapPosition(int32_t& px, int32_t& py) const
{
    if (source)
        px = int32_t(gridFloor(int64_t(px) + width - 1) - width + 5);
    else
        px = int32_t(gridFloor(px) + 4);
    py = int32_t(gridFloor(int64_t(py) + height / 2 + 4) - height / 2);
}

int32_t TOdkaz::AnchorX() const { return source ? x + width - 5 : x + 4; }

int32_t TOdkaz::AnchorY() const { return y + height / 2; }

void TOdkaz::Activate(const std::string& command)
{
    if (command == "Upravit") {
        if (CanEdit())
            Events().EditLink(*this);
    } else if (command == std::string("Přejmenovat"_w)) {
        Events().RenameLinks(*this);
    } else {
        Events().LinkMenu(*this);
    }
}

void TOdkaz::Detach()
{
    SetShown(false);
    connect(*this, nullptr);
    if (registered)
        Project().links.Remove(*this);
    TBod::Detach();
}

bool TOdkaz::SignalKind() const { return !source; }

int32_t TOdkaz::SignalSize() const
{
    QueryGuard guard(this, Query::Size);
    if (guard.reentered())
        return 32;
    if (target) {
        const TBod* end = chainEnd(this);
        return end == this ? 32 : end->SignalSize();
    }
    return incoming.empty() ? 32 : incomingPinSize();
}

int32_t TOdkaz::SignalFormat() const { return format != fmt::kDefault ? format : TBod::SignalFormat(); }

int32_t TOdkaz::SignalAddress() const
{
    QueryGuard guard(this, Query::Address);
    if (guard.reentered() || !target)
        return address;
    // The first object without a forward target, or the first target link
    // on the way, answers.
    std::unordered_set<const TBod*> visited { this };
    for (const TBod* current = target;; current = current->target) {
        if (current == this || !visited.insert(current).second)
            return address;
        const TOdkaz* link = current->AsLink();
        if (!current->target || (link && link->IsTarget()))
            return current->SignalAddress();
    }
}

int32_t TOdkaz::SignalValue() const
{
    QueryGuard guard(this, Query::Value);
    if (guard.reentered())
        return 0;
    if (target) {
        if (const TBod* end = chainEnd(this); end != this)
            return end->SignalValue();
    }
    const TProjekt& project = Project();
    // Online, a link fed by the net shows the net's value, where the
    // compilation gave the net a place in RAM.
    if (project.online && !incoming.empty()) {
        const int32_t size = SignalSize();
        if (!TRamImage::Readable(size))
            throw Error("TOdkaz:Hodnota: unknown size");
        if (const int32_t at = incoming.front()->SignalAddress(); at >= 0) {
            uint32_t value = 0;
            project.ram.Read(at, size, value);
            return int32_t(value);
        }
    }
    // A source link labelled with a number or constant expression supplies
    // it; a faulty expression answers 0 here and is reported where the user
    // acts (ExpressionError).
    int32_t value = 0;
    std::string error;
    constantValue(value, error);
    return value;
}

bool TOdkaz::constantValue(int32_t& value, std::string& error) const
{
    value = 0;
    const std::string name = Name();
    if (!name.empty() && (IsIdentStart(name.front()) || name.front() == '?'))
        return false;
    try {
        value = evaluate(name);
    } catch (const Error& e) {
        error = std::string("Chybný výraz("_w) + e.message() + "):" + name;
    }
    return true;
}

std::string TOdkaz::ExpressionError() const
{
    int32_t value;
    std::string error;
    constantValue(value, error);
    return error;
}

void TOdkaz::SetFormat(int32_t code)
{
    if (code == format)
        return;
    format = code;
    sheet->SetModified(true);
    UpdateSize();
    Repaint();
}

void TOdkaz::SetAlias(const std::string& text)
{
    if (text == alias)
        return;
    checkStorableText(text);
    sheet->SetModified(true);
    alias = text;
}

void TOdkaz::SetAddress(int32_t newAddress)
{
    if (address != -1 && newAddress != -1)
        throw Error("TOdkaz:" + Name() + " Incorrect write of addr:0x" + hexText(uint32_t(newAddress), 4));
    address = newAddress;
}

void TOdkaz::Relabel(const std::string& text)
{
    checkStorableText(text);
    const bool wasRegistered = registered;
    if (wasRegistered)
        Project().links.Remove(*this);
    label = text;
    if (wasRegistered)
        Project().links.Add(*this);
    sheet->SetModified(true);
    UpdateSize();
    Repaint();
}

std::string TOdkaz::DisplayText() const
{
    const TProjekt& project = Project();
    if (!project.showValues || project.printing)
        return " " + label + " ";
    return formatValue(SignalValue(), SignalSize(), SignalFormat());
}

void TOdkaz::UpdateSize()
{
    const TTextMeasurer& measurer = Project().Measurer();
    const int32_t newWidth = measurer.TextWidth(DisplayText()) + 9;
    const int32_t newHeight = std::max(measurer.TextHeight(), int32_t(9));
    if (newWidth == width && newHeight == height)
        return;
    Repaint();
    if (source)
        x -= newWidth - width; // the anchor on the right stays put
    width = newWidth;
    height = newHeight;
    Repaint();
}

void TOdkaz::ChooseFormat(std::size_t entry)
{
    if (entry < kFormatMenu.size() && kFormatMenu[entry].acts)
        SetFormat(kFormatMenu[entry].code);
}

std::vector<std::string> TOdkaz::MenuEntries() const
{
    std::vector<std::string> entries;
    if (CanEdit())
        entries.insert(entries.end(), { "OdkazUpravit", "OdkazPrejmenovat" });
    if (source)
        entries.insert(entries.end(), { "OdkazZdroj", "OdkazPredchozi", "OdkazNasledujici" });
    else
        entries.push_back("OdkazCil");
    if (duplicate)
        entries.push_back("OdkazDuplicitni");
    entries.insert(entries.end(), { "OdkazPrezdivka", "OdkazFormat" });
    return entries;
}

bool TOdkaz::CanEdit() const
{
    if (!Project().online)
        return true;
    return !target && !incoming.empty() && incoming.front()->SignalAddress() >= 0;
}

std::string TOdkaz::EditorText() const
{
    if (!Project().online)
        return label;
    if (!incoming.empty())
        if (const TPin* pin = incoming.front()->AsPin())
            return pin->item->FormattedValue();
    return std::to_string(SignalValue());
}

std::vector<std::string> TOdkaz::EditorList() const
{
    std::vector<std::string> names;
    if (Project().online)
        return names;
    const TLinkRegistry& links = Project().links;
    if (source) {
        for (const TOdkaz* d : links.definitions)
            names.push_back(d->Name());
    } else {
        names.push_back(label);
        for (const TOdkaz* s : links.sources) {
            const std::string name = s->Name();
            if (!name.empty() && IsIdentStart(name.front()))
                names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void TOdkaz::WriteValue(const std::string& text)
{
    int32_t value;
    try {
        value = evaluate(text);
    } catch (const Error& e) {
        throw Error(std::string("Chybná hodnota("_w) + e.message() + "):" + text);
    }
    TRamImage& ram = Project().ram;
    const int32_t at = SignalAddress();
    switch (SignalSize()) {
    case 1: ram.WriteBit(at, value != 0 ? 1 : 0); break;
    case 8: ram.WriteByte(at, uint32_t(value) & 0xFFu); break;
    case 16: ram.WriteWord(at, uint32_t(value) & 0xFFFFu); break;
    default: ram.WriteLong(at, uint32_t(value)); break;
    }
}

void TOdkaz::EditDone(const std::string& text)
{
    if (Project().online) {
        WriteValue(text);
        return;
    }
    if (text.empty() || text == label)
        return;
    Relabel(text);
    if (const std::string error = ExpressionError(); !error.empty())
        Events().Message(error);
}

} // namespace qx
