#include "Error.h"
#include "TSymbolDrawing.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

using namespace qx;

namespace {

constexpr QRgb kWhite = 0xFFFFFF, kBlack = 0, kSilver = 0xC0C0C0, kRed = 0xFF0000, kGreen = 0x00FF00;

QImage drawn(const std::string& text, const QImage* source = nullptr)
{
    QImage image;
    TSymbolDrawing::draw(image, text, source);
    return image;
}

QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

std::string errorOf(const std::string& text, const QImage* source = nullptr)
{
    try {
        drawn(text, source);
    } catch (const Error& e) {
        return e.message();
    }
    return "<no error>";
}

} // namespace

TEST(SymbolDrawing, OutlboxIsFramedSilverOverTheWholePicture)
{
    const QImage image = drawn("*40,32; outlbox(0,0,40,32);");
    ASSERT_EQ(image.size(), QSize(40, 32));
    EXPECT_EQ(at(image, 0, 0), kBlack);
    EXPECT_EQ(at(image, 39, 31), kBlack);
    EXPECT_EQ(at(image, 39, 10), kBlack);
    EXPECT_EQ(at(image, 20, 31), kBlack);
    EXPECT_EQ(at(image, 1, 1), kSilver);
    EXPECT_EQ(at(image, 38, 30), kSilver);
}

TEST(SymbolDrawing, HeaderAloneGivesWhitePicture)
{
    const QImage image = drawn("*8,4;  // nothing drawn\n /* and a\n comment */ ");
    ASSERT_EQ(image.size(), QSize(8, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(at(image, x, y), kWhite);
}

TEST(SymbolDrawing, SourceAreaStartsTheStatePicture)
{
    QImage symbol(32, 32, QImage::Format_RGB32);
    symbol.fill(kWhite);
    symbol.setPixel(8, 8, kRed);
    symbol.setPixel(23, 23, kGreen);
    symbol.setPixel(24, 24, kBlack); // outside the area
    const QImage state = drawn("*8,8,16,16;", &symbol);
    ASSERT_EQ(state.size(), QSize(16, 16));
    EXPECT_EQ(at(state, 0, 0), kRed);
    EXPECT_EQ(at(state, 15, 15), kGreen);
    EXPECT_EQ(at(state, 1, 1), kWhite);
    EXPECT_EQ(errorOf("*8,8,16,16;"), "No source bitmap");
}

TEST(SymbolDrawing, RectanglesExcludeTheSecondCorner)
{
    const QImage image = drawn("*10,10; fillbox(2,2,4,4,#00FF00); box(0,0,10,10);");
    EXPECT_EQ(at(image, 2, 2), kGreen);
    EXPECT_EQ(at(image, 5, 5), kGreen);
    EXPECT_EQ(at(image, 6, 6), kWhite);
    EXPECT_EQ(at(image, 1, 1), kWhite);
    EXPECT_EQ(at(image, 9, 9), kBlack);
    EXPECT_EQ(at(image, 9, 0), kBlack);
    EXPECT_EQ(at(image, 5, 8), kWhite); // box leaves the inside alone
}

TEST(SymbolDrawing, PenColourWidthAndStyle)
{
    // 0000FF is red: the lowest byte is red.
    const QImage image = drawn("*100,10; pen(#0000FF,2,-.); moveto(0,5); lineto(99,5);");
    int red = 0, white = 0;
    for (int x = 0; x < 100; ++x) {
        red += at(image, x, 5) == kRed;
        white += at(image, x, 5) == kWhite;
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(white, 10); // dashed
    EXPECT_TRUE(at(image, 1, 4) == kRed || at(image, 1, 6) == kRed); // two pixels wide
    // Without a style the pen is solid again.
    const QImage solid = drawn("*100,10; pen(#0000FF,1,-); pen(#FF0000); moveto(0,5); lineto(99,5);");
    for (int x = 0; x < 100; ++x)
        ASSERT_EQ(at(solid, x, 5), 0x0000FFu) << x;
}

TEST(SymbolDrawing, ClearBrushLeavesOutlineOnly)
{
    const QImage image = drawn("*20,20; brush(#0000FF,0); outlbox(0,0,20,20); outlcircle(10,10,5);");
    EXPECT_EQ(at(image, 0, 0), kBlack);
    EXPECT_EQ(at(image, 10, 10), kWhite);
    const QImage filled = drawn("*20,20; brush(#0000FF,0); brush(#0000FF,1); outlbox(0,0,20,20);");
    EXPECT_EQ(at(filled, 10, 10), kRed);
}

TEST(SymbolDrawing, FillAreaStopsAtTheBrushColour)
{
    // A red frame holds a red fill; the black frame inside it does not.
    const QImage image = drawn("*30,30; pen(#0000FF); box(5,5,20,20); pen(#000000); box(10,10,10,10);"
                               "fillarea(7,7,#0000FF);");
    EXPECT_EQ(at(image, 7, 7), kRed);
    EXPECT_EQ(at(image, 15, 15), kRed);   // crossed the black frame
    EXPECT_EQ(at(image, 10, 10), kRed);   // any other colour is filled over
    EXPECT_EQ(at(image, 2, 2), kWhite);   // outside the red frame
    EXPECT_EQ(at(image, 27, 27), kWhite);
}

TEST(SymbolDrawing, FillAreaCoversALargePictureWithoutRecursion)
{
    const QImage image = drawn("*2048,2048; pen(#C0C0C0); moveto(0,1000); lineto(2047,1000); fillarea(5,5);"
                               "fillarea(3000,3000);");
    EXPECT_EQ(at(image, 2047, 0), kSilver);
    EXPECT_EQ(at(image, 0, 999), kSilver);
    EXPECT_EQ(at(image, 5, 1001), kWhite); // the silver line bounds the fill
}

TEST(SymbolDrawing, TextJoinsWordsWithSingleBlanks)
{
    EXPECT_EQ(drawn("*60,20; text(2,2,AND 2);"), drawn("*60,20; text(2,2,\"AND 2\");"));
    EXPECT_NE(drawn("*60,20; text(2,2,AND 2);"), drawn("*60,20; text(2,2,AND2);"));
    const QImage image = drawn("*60,20; text(2,2,AND 2);");
    bool inked = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            inked = inked || at(image, x, y) != kWhite;
    EXPECT_TRUE(inked);
}

TEST(SymbolDrawing, FontNameOfSeveralWordsAndStyles)
{
    const QImage image = drawn("*80,20; font(Courier New:B I,10,#00FF00); text(1,1,Ab);");
    QImage expected(80, 20, QImage::Format_RGB32);
    expected.fill(kWhite);
    {
        QFont font("Courier New");
        font.setPixelSize(10);
        font.setBold(true);
        font.setItalic(true);
        font.setStyleStrategy(QFont::NoAntialias);
        QPainter p(&expected);
        p.setFont(font);
        p.setPen(QColor(0, 255, 0));
        p.drawText(QPoint(1, 1 + QFontMetrics(font).ascent()), "Ab");
    }
    EXPECT_EQ(image, expected);
}

TEST(SymbolDrawing, Errors)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        { "*10,10; splat(1,2);", "Unknown graphic command:splat" },
        { "*10,10; brush(#000000,Q);", "Unknown brush style:Q" },
        { "*10,10; pen(#000000,1,-.-);", "Unknown pen style:-.-" },
        { "*10,10; font(Arial:B Q,10);", "Unknown font style:Q" },
        { "10,10;", "* expected instead of 10" },
        { "*10,10 box(0,0,1,1);", "; expected instead of box" },
        { "*10,10; box(0,0,1,1)", "; expected instead of " },
        { "*10,10; box 0,0,1,1);", "( expected instead of 0" },
        { "*10,10; pen(000000);", "# expected instead of 000000" },
        { "*10,10; pen(#00GG00);", "'00GG00' is not a valid integer value" },
        { "*10,10; text(1,1,abc", ") expected instead of " },
        { "*10;", ", expected instead of ;" },
        { "*10,99999;", "Invalid picture size:10,99999" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.text), c.message) << c.text;
}
