#pragma once
// The text measurer of the program: sizes from QFontMetrics of the sheet
// font. Installed on the project before anything is loaded, because link and
// comment sizes are fixed when they are created; the painter draws with the
// same font, so what is drawn fits the boxes measured here.

#include "TTextMeasurer.h"

#include <QFont>
#include <QFontMetrics>

namespace qx {

class TFontMeasurer : public TTextMeasurer {
public:
    // Needs a QGuiApplication (the font database).
    explicit TFontMeasurer(const QFont& font);

    int32_t TextWidth(const std::string& text) const override;
    int32_t TextHeight() const override;

private:
    QFontMetrics metrics_;
};

} // namespace qx
