#pragma once
// The arithmetic of printing a sheet, free of any printer: where the drawing
// goes on the paper, how much it is enlarged and how wide its lines are.

#include <QRect>
#include <QSize>

#include <cstdint>

namespace qx {

struct TPageSetup;

// What the printer reports, in its device pixels. The device's origin is
// the corner of the printable area, which lies at the physical offset from
// the corner of the paper.
struct TPrinterGeometry {
    int32_t dpi = 600;       // horizontal resolution, used for both directions
    QPoint physicalOffset;   // printable area's corner on the paper
    QSize physicalSize;      // the whole paper
    QSize printableSize;     // the printable area
};

// Millimetres in device pixels, in integer arithmetic (d x mm x 10 / 254).
int32_t mmToDots(int32_t dpi, int32_t mm);

// The rectangle inside the margins, in device coordinates. A margin narrower
// than what the printer cannot reach ends at the printable area's edge: with
// margins 0 the rectangle starts at the physical offset on the paper, which
// is the device's 0.
QRect printableRect(const TPrinterGeometry& printer, const TPageSetup& page);

// The drawing's extent: the page, widened to a sheet whose objects reach
// beyond it, so that everything on the sheet is printed.
QSize drawingExtent(QSize page, QSize sheetExtent);

// Device pixels per sheet pixel: the drawing fills the rectangle as far as
// both directions allow. 0 for an empty rectangle or extent.
double printScale(const QRect& printable, QSize extent);

// Lines on paper: s rounded, at least one device pixel.
int32_t printPenWidth(double scale);

} // namespace qx
