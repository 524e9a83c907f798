#include "TKoment.h"

#include "TModelEvents.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "TextFile.h"

#include <algorithm>

namespace qx {

TKoment::TKoment(TSchema& owner) : TPrvek(owner) {}

std::string TKoment::Name() const
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += "\n";
        text += lines[i];
    }
    return text;
}

void TKoment::Activate(const std::string&)
{
    if (!Project().online)
        Events().EditComment(*this);
}

void TKoment::SetText(const std::string& text)
{
    lines = splitLines(text);
    Resize();
    Repaint();
}

void TKoment::Resize()
{
    const TTextMeasurer& measurer = Project().Measurer();
    const int32_t lineHeight = measurer.TextHeight();
    int32_t widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, measurer.TextWidth(line));
    height = lineHeight * int32_t(lines.size()) + 6;
    width = widest + 8;
    if (height < 7)
        height = 16;
    if (width < 9)
        width = 18;
}

bool TKoment::EditDone(const std::string& text)
{
    if (!text.empty() && text != Name()) {
        SetText(text);
        sheet->SetModified(true);
    }
    Repaint();
    if (text.empty() || lines.empty()) {
        SetShown(false);
        sheet->Delete(this);
        return false;
    }
    return true;
}

} // namespace qx
