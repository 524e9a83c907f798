// quorix-cli render: one sheet of a project as a picture (PNG or SVG), drawn
// by the painter the screen uses.

#include "CliArgs.h"
#include "Commands.h"
#include "Console.h"
#include "ProjectLoading.h"

#include "Cp1250.h"
#include "Error.h"
#include "TFontMeasurer.h"
#include "TSchema.h"
#include "TSheetPainter.h"

#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace qx::cli {

namespace {

QString fileArg(const std::string& utf8) { return QString::fromStdU16String(textPath(argText(utf8)).u16string()); }

double scaleOption(const CliArgs& args)
{
    const auto text = args.value("scale");
    if (!text)
        return 1.0;
    bool ok = false;
    const double scale = QString::fromStdString(*text).toDouble(&ok);
    if (!ok || !(scale >= 0.1 && scale <= 16))
        throw UsageError("--scale takes a number from 0.1 to 16");
    return scale;
}

} // namespace

int runRender(const std::vector<std::string>& raw)
{
    const CliArgs args(raw, { "dir", "sheet", "scale", "png", "svg" }, { "values", "grid" });
    if (args.has("png") == args.has("svg"))
        throw UsageError("render writes one picture: --png FILE or --svg FILE");
    const double scale = scaleOption(args);
    const TFontMeasurer measurer(TSheetPainter::SheetFont());
    const auto loaded = loadProject("render", args, &measurer);
    const TSchema& sheet = sheetOption(args, *loaded->project);

    TPaintOptions options;
    options.scale = scale;
    options.showValues = args.has("values");
    options.grid = args.has("grid");
    // The page and whatever lies beyond it, also left of or above it.
    const QRect extent = TSheetPainter::Extent(sheet);
    const QPoint origin(std::min(extent.left(), 0), std::min(extent.top(), 0));
    options.offset = -QPointF(origin) * scale;
    const QSize size(int(std::ceil((extent.right() + 1 - origin.x()) * scale)),
                     int(std::ceil((extent.bottom() + 1 - origin.y()) * scale)));
    TSheetPainter painter;

    if (args.has("png")) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            painter.Paint(p, sheet, options);
        }
        const std::string file = *args.value("png");
        if (!image.save(fileArg(file), "PNG"))
            throw Error("cannot write " + argText(file));
    } else {
        const std::string file = *args.value("svg");
        QSvgGenerator svg;
        svg.setFileName(fileArg(file));
        svg.setSize(size);
        svg.setResolution(96);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(toUnicode(sheet.name));
        QPainter p;
        if (!p.begin(&svg))
            throw Error("cannot write " + argText(file));
        p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        painter.Paint(p, sheet, options);
        if (!p.end())
            throw Error("cannot write " + argText(file));
    }
    return kOk;
}

} // namespace qx::cli
