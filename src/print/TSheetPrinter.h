#pragma once
// Prints sheets through a QPrinter (a real printer or a PDF file): one page
// per sheet, the drawing scaled to fill the paper inside the project's
// margins, with the page border, the title block and the logo, drawn by the
// painter the screen uses in its printed look.

#include "PrintLayout.h"

#include <QImage>

#include <string>
#include <vector>

class QPrinter;

namespace qx {

class TProjekt;
class TSchema;

class TSheetPrinter {
public:
    // What the printer reports about its paper, in device pixels.
    static TPrinterGeometry Geometry(const QPrinter& printer);

    // "Tisk": one sheet; the job's title is the sheet's file name (its name
    // when it has none).
    static std::string PrintSheet(QPrinter& printer, const TSchema& sheet, const QImage& logo = {});
    // "Vytiskni projekt": every sheet in tab order, a page each, in one job
    // titled with the project's file name.
    static std::string PrintProject(QPrinter& printer, const TProjekt& project, const QImage& logo = {});
    // The given sheets, a page each, in one job. Returns the error text,
    // empty on success.
    static std::string Print(QPrinter& printer, const std::vector<const TSchema*>& sheets, const std::string& title,
                             const QImage& logo = {});
};

} // namespace qx
