/*
 * Answers the model's text size queries from the Qt font metrics it holds, passing each string
 * through toUnicode first.
 */
#include "TFontMeasurer.h"

#include "Cp1250.h"

namespace qx {

TFontMeasurer::TFontMeasurer(const QFont& font) : metrics_(font) {}

int32_t TFontMeasurer::TextWidth(const std::string& text) const
{
    return metrics_.horizontalAdvance(toUnicode(text));
}

int32_t TFontMeasurer::TextHeight() const { return metrics_.height(); }

} // namespace qx
