// The arithmetic of printing and the PrintSet settings, without a printer.

#include "PrintLayout.h"
#include "PrintSettings.h"

#include "TPageSetup.h"
#include "TSettingsFile.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// A4 at 600 dpi: 4960 x 7016 dots.
TPrinterGeometry a4Landscape(QPoint offset)
{
    // Assumes the unprintable strip is as wide on both sides, so each printable dimension loses
    // twice the offset: offset (50, 50) leaves 6916 x 4860.
    TPrinterGeometry g;
    g.dpi = 600;
    g.physicalOffset = offset;
    g.physicalSize = QSize(7016, 4960);
    g.printableSize = QSize(7016 - 2 * offset.x(), 4960 - 2 * offset.y());
    return g;
}

// Only the four margins, in millimetres, are set; everything else keeps its TPageSetup default.
TPageSetup margins(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    TPageSetup page;
    page.left = left;
    page.top = top;
    page.right = right;
    page.bottom = bottom;
    return page;
}

TEST(PrintLayout, PrintableRectangle)
{
    // 5 mm at 600 dpi is 5 * 600 / 25.4 = 118.1 dots, giving 118; 254 mm is exactly ten inches,
    // 6000 dots.
    EXPECT_EQ(mmToDots(600, 5), 118);
    EXPECT_EQ(mmToDots(600, 254), 6000);

    struct Case {
        const char* what;
        QPoint offset;
        TPageSetup page;
        QRect expected; // device coordinates: 0 is the physical offset on paper
    };
    // Second case: left 10 mm is 236 dots and top 20 mm is 472, so with the origin at the offset x
    // = 236 - 50 = 186; the last case shows that a 5 mm margin (118) smaller than a 150 offset
    // leaves the whole printable area.
    const Case cases[] = {
        { "margins 0 start at the physical offset", QPoint(50, 50), margins(0, 0, 0, 0), QRect(0, 0, 6916, 4860) },
        { "margins wider than the offset", QPoint(50, 40), margins(10, 20, 10, 20),
          QRect(236 - 50, 472 - 40, 7016 - 50 - 236 - 186, 4960 - 40 - 472 - 432) },
        { "no offset", QPoint(0, 0), margins(5, 5, 5, 5), QRect(118, 118, 7016 - 236, 4960 - 236) },
        { "a margin inside the unprintable strip", QPoint(150, 150), margins(5, 5, 5, 5), QRect(0, 0, 6716, 4660) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(printableRect(a4Landscape(c.offset), c.page), c.expected) << c.what;
}

TEST(PrintLayout, ScaleFitsTheWholeDrawing)
{
    const QRect area(0, 0, 6916, 4860);
    const QSize page(1085, 757);
    // The page decides, limited by its width here.
    EXPECT_DOUBLE_EQ(printScale(area, drawingExtent(page, QSize(800, 600))), 6916.0 / 1085);
    EXPECT_DOUBLE_EQ(printScale(QRect(0, 0, 6916, 3000), page), 3000.0 / 757);
    // A sheet scrolled wider than its page prints everything: the scroll
    // range becomes the width.
    const QSize wide = drawingExtent(page, QSize(2400, 700));
    EXPECT_EQ(wide, QSize(2400, 757));
    EXPECT_DOUBLE_EQ(printScale(area, wide), 6916.0 / 2400);
    // A coarse device scales down instead of cutting the drawing off.
    EXPECT_DOUBLE_EQ(printScale(QRect(0, 0, 542, 378), page), 378.0 / 757);
    EXPECT_EQ(printScale(QRect(), page), 0);

    // The pen width is rounded to the nearest whole dot with halves going up: 2.5 gives 3, 0.5
    // gives 1.
    EXPECT_EQ(printPenWidth(6.42), 6);
    EXPECT_EQ(printPenWidth(2.5), 3);
    EXPECT_EQ(printPenWidth(0.5), 1);
}

TEST(PrintSettings, ReadAndWritePrintSet)
{
    TSettingsFile ini;
    TPageSetup page;
    // An empty settings file yields the defaults: logo.bmp, page 0 at 1084 wide, and a left margin
    // of 5.
    readPrintSet(ini, page);
    EXPECT_EQ(page.logoFile, "logo.bmp");
    EXPECT_EQ(page.width, 1084);
    EXPECT_EQ(page.left, 5);

    ini.SetText("[PrintSet]\r\nLogo=firma.png\r\nPage=1\r\nTop=7\r\nLeft=0\r\nRight=12\r\nBottom=-3\r\n");
    readPrintSet(ini, page);
    EXPECT_EQ(page.logoFile, "firma.png");
    EXPECT_EQ(page.width, 756) << "A4 na výšku";
    EXPECT_EQ(page.height, 1084);
    EXPECT_EQ(page.top, 7);
    EXPECT_EQ(page.left, 0);
    EXPECT_EQ(page.right, 12);
    EXPECT_EQ(page.bottom, 0) << "no negative margins";

    // This file names only Page, so the other fields keep what the previous read gave them (Top=7
    // and firma.png still show up in the written text below).
    ini.SetText("[PrintSet]\r\nPage=9\r\n");
    readPrintSet(ini, page);
    EXPECT_EQ(page.width, 756) << "an unknown page keeps the size";

    page.SetSize(2);
    page.left = 3;
    TSettingsFile out;
    writePrintSet(out, page);
    // Keys are written in a fixed order, Logo, Page, Top, Left, Right, Bottom, each line ending in
    // CRLF.
    EXPECT_EQ(out.Text(), "[PrintSet]\r\nLogo=firma.png\r\nPage=2\r\nTop=7\r\nLeft=3\r\nRight=12\r\nBottom=0\r\n");
    TPageSetup back;
    readPrintSet(out, back);
    EXPECT_EQ(back.width, 1512);
    EXPECT_EQ(back.left, 3);
}

} // namespace
} // namespace qx
