/*
 * Prints one sheet, or every sheet of a project, as one job with one page per sheet. For each
 * sheet it reads the printer's geometry and takes the project's margins into a device rectangle.
 * It then finds the extent of the page and all objects, and the scale that fits that extent. The
 * shared sheet painter draws with these print options. A failure to start, advance or end the job
 * returns an error text; success returns an empty string.
 */
#include "TSheetPrinter.h"

#include "Cp1250.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "TSheetPainter.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace qx {

namespace {
inline constexpr std::string_view kPrintFailed = "Tisk se nepodařil."_w;
} // namespace

TPrinterGeometry TSheetPrinter::Geometry(const QPrinter& printer)
{
    TPrinterGeometry g;
    g.dpi = printer.resolution();
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    // The printable area's corner relative to the paper's corner, both in device pixels.
    g.physicalOffset = page.topLeft() - paper.topLeft();
    g.physicalSize = paper.size();
    g.printableSize = page.size();
    return g;
}

std::string TSheetPrinter::PrintSheet(QPrinter& printer, const TSchema& sheet, const QImage& logo)
{
    return Print(printer, { &sheet }, sheet.fileName.empty() ? sheet.name : sheet.fileName, logo);
}

std::string TSheetPrinter::PrintProject(QPrinter& printer, const TProjekt& project, const QImage& logo)
{
    std::vector<const TSchema*> sheets;
    for (const auto& sheet : project.sheets)
        sheets.push_back(sheet.get());
    return Print(printer, sheets, project.fileName.empty() ? project.name : project.fileName, logo);
}

std::string TSheetPrinter::Print(QPrinter& printer, const std::vector<const TSchema*>& sheets, const std::string& title,
                                 const QImage& logo)
{
    // An empty list is not an error, and no job is started.
    if (sheets.empty())
        return {};
    printer.setDocName(toUnicode(title));
    QPainter p;
    if (!p.begin(&printer))
        return std::string(kPrintFailed);
    TSheetPainter painter;
    bool first = true;
    for (const TSchema* sheet : sheets) {
        // The first sheet uses the page that begin opened; each later sheet needs newPage, and a
        // failure ends the job.
        if (!first && !printer.newPage()) {
            p.end();
            return std::string(kPrintFailed);
        }
        first = false;
        // The geometry is read again for each page.
        const QRect area = printableRect(Geometry(printer), sheet->project->page);
        // Everything on the sheet is printed, also what lies left of or
        // above the page.
        const QRect sheetExtent = TSheetPainter::Extent(*sheet);
        // The origin is the sheet extent's top-left corner, clipped to at most 0. For example, a
        // leftmost object at x = -50 gives origin x -50, and the width becomes right + 51.
        const QPoint origin(std::min(sheetExtent.left(), 0), std::min(sheetExtent.top(), 0));
        // One is added to the page size so its last row and column count, as the inclusive right +
        // 1 does for the sheet.
        const QSize extent = drawingExtent(TSheetPainter::PageSize(*sheet->project) + QSize(1, 1),
                                           QSize(sheetExtent.right() + 1 - origin.x(), sheetExtent.bottom() + 1 - origin.y()));
        const double scale = printScale(area, extent);
        // A zero scale, from an empty rectangle or extent, skips the sheet and leaves its page
        // blank.
        if (scale <= 0)
            continue;
        TPaintOptions options;
        options.scale = scale;
        // A device point is offset + sheet point * scale, so the origin lands on the rectangle's
        // corner.
        options.offset = QPointF(area.topLeft()) - QPointF(origin) * scale;
        options.printing = true;
        options.selection = false;
        options.penWidth = printPenWidth(scale);
        options.logo = logo.isNull() ? nullptr : &logo;
        painter.Paint(p, *sheet, options);
    }
    if (!p.end())
        return std::string(kPrintFailed);
    return {};
}

} // namespace qx
