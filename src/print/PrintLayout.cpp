/*
 * Turns the page margins and what the printer reports into the device rectangle a sheet is printed
 * in. It then gives the scale that fits the drawing's extent into that rectangle, and the pen
 * width for that scale.
 */
#include "PrintLayout.h"

#include "TPageSetup.h"

#include <algorithm>
#include <cmath>

namespace qx {

// The 64-bit product cannot overflow at high resolutions, and the division truncates. For example,
// 600 dpi and 5 mm give 600 * 5 * 10 / 254 = 118 dots.
int32_t mmToDots(int32_t dpi, int32_t mm) { return int32_t(int64_t(dpi) * mm * 10 / 254); }

QRect printableRect(const TPrinterGeometry& printer, const TPageSetup& page)
{
    const int32_t d = printer.dpi;
    const QPoint off = printer.physicalOffset;
    const int32_t left = std::max(mmToDots(d, page.left) - off.x(), 0);
    const int32_t top = std::max(mmToDots(d, page.top) - off.y(), 0);
    const int32_t right
        = std::min(printer.physicalSize.width() - off.x() - mmToDots(d, page.right), printer.printableSize.width());
    const int32_t bottom
        = std::min(printer.physicalSize.height() - off.y() - mmToDots(d, page.bottom), printer.printableSize.height());
    // QRect's bottom-right corner is inclusive, hence the minus one. The right and bottom edges
    // never pass the printable size.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QSize drawingExtent(QSize page, QSize sheetExtent) { return page.expandedTo(sheetExtent); }

double printScale(const QRect& printable, QSize extent)
{
    if (printable.width() <= 0 || printable.height() <= 0 || extent.isEmpty())
        return 0;
    // The tighter direction wins so that the whole extent fits. For example, a 4000 x 3000
    // rectangle over a 1000 x 500 extent gives min(4, 6) = 4.
    return std::min(double(printable.width()) / extent.width(), double(printable.height()) / extent.height());
}

int32_t printPenWidth(double scale) { return std::max<int32_t>(1, int32_t(std::lround(scale))); }

} // namespace qx
