#pragma once
// How TSheetPainter draws a sheet: where, how large, and what it shows.

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <functional>

namespace qx {

struct TPaintOptions {
    // Device pixels per sheet pixel.
    double scale = 1.0;
    // Device position of the sheet's (0, 0): the view passes minus its
    // scroll offsets (times the scale), the printer the printable corner.
    QPointF offset;
    // The sheet area to repaint, in sheet pixels; empty: everything.
    QRectF clip;
    // Links show their formatted values instead of their names.
    bool showValues = false;
    // Dots at every multiple of 8 inside the page.
    bool grid = false;
    // The online look: pins of unwired var items without alias are hidden.
    // (Values come from the model, which reads the RAM image when online.)
    bool online = false;
    // Frames behind selected objects.
    bool selection = true;
    // The printed look: names always, link texts on silver, bends hidden.
    bool printing = false;
    // Width of lines in device pixels; 0: one sheet pixel (the scale).
    double penWidth = 0;
    // Whether the value at this bit address and size is current (read by
    // the last poll); stale values (link texts, element labels, pin and
    // state pictures) are drawn grey. Unset: every value is current.
    std::function<bool(int32_t bitAddress, int32_t sizeBits)> fresh;
    // The company logo, drawn into the title block's lower left field
    // keeping its proportions; none when null.
    const QImage* logo = nullptr;
};

} // namespace qx
