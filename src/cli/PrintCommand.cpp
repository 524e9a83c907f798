// quorix-cli print: sheets of a project to a PDF file through Qt's printer,
// one page per sheet.

#include "CliArgs.h"
#include "Commands.h"
#include "Console.h"
#include "ProjectLoading.h"

#include "Cp1250.h"
#include "Error.h"
#include "TFontMeasurer.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "TSheetPainter.h"
#include "TSheetPrinter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <array>
#include <sstream>

namespace qx::cli {

namespace {

// The --page names, by the page setup's size index.
constexpr std::array<const char*, 4> kPageNames = { "a4-landscape", "a4-portrait", "a3-landscape", "a3-portrait" };

int pageOption(const CliArgs& args, int current)
{
    const auto name = args.value("page");
    if (!name)
        return current < 0 ? 0 : current;
    for (std::size_t i = 0; i < kPageNames.size(); ++i)
        if (*name == kPageNames[i])
            return int(i);
    throw UsageError("--page takes a4-landscape, a4-portrait, a3-landscape or a3-portrait");
}

void marginsOption(const CliArgs& args, TPageSetup& page)
{
    const auto text = args.value("margins");
    if (!text)
        return;
    std::array<int32_t*, 4> fields = { &page.left, &page.top, &page.right, &page.bottom };
    std::istringstream in(*text);
    std::string part;
    std::size_t n = 0;
    while (std::getline(in, part, ',')) {
        bool ok = false;
        const int value = QString::fromStdString(part).trimmed().toInt(&ok);
        if (!ok || value < 0 || value > 100 || n >= fields.size())
            throw UsageError("--margins takes four millimetre numbers L,T,R,B from 0 to 100");
        *fields[n++] = value;
    }
    if (n != fields.size())
        throw UsageError("--margins takes four millimetre numbers L,T,R,B from 0 to 100");
}

} // namespace

int runPrint(const std::vector<std::string>& raw)
{
    const CliArgs args(raw, { "dir", "sheet", "pdf", "page", "margins", "logo" }, {});
    if (!args.has("pdf"))
        throw UsageError("print needs --pdf FILE");
    const TFontMeasurer measurer(TSheetPainter::SheetFont());
    const auto loaded = loadProject("print", args, &measurer);
    TProjekt& project = *loaded->project;

    const int pageIndex = pageOption(args, project.page.SizeIndex());
    project.page.SetSize(pageIndex);
    marginsOption(args, project.page);
    QImage logo;
    if (const auto file = args.value("logo")) {
        if (!logo.load(QString::fromStdU16String(textPath(argText(*file)).u16string())))
            throw Error("cannot read the logo " + argText(*file));
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdU16String(textPath(argText(*args.value("pdf"))).u16string()));
    const bool a3 = pageIndex >= 2;
    const bool portrait = pageIndex % 2 == 1;
    printer.setPageLayout(QPageLayout(QPageSize(a3 ? QPageSize::A3 : QPageSize::A4),
                                      portrait ? QPageLayout::Portrait : QPageLayout::Landscape, QMarginsF()));

    std::string error;
    if (args.has("sheet"))
        error = TSheetPrinter::PrintSheet(printer, sheetOption(args, project), logo);
    else
        error = TSheetPrinter::PrintProject(printer, project, logo);
    if (!error.empty())
        throw Error(error);
    return kOk;
}

} // namespace qx::cli
