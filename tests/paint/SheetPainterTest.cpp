// The sheet painter on small sheets built in code, drawn into images on the
// offscreen platform. Checks what a person would see at known places; fonts
// differ between machines, so texts are compared with the same text drawn
// by the same font in the same run, never with stored pictures.

#include "ModelFixture.h"

#include "TFontMeasurer.h"
#include "TKoment.h"
#include "TPointArt.h"
#include "TSheetPainter.h"

#include <QPainter>

#include <algorithm>
#include <utility>
#include <vector>

namespace qx::test {
namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kGreen = qRgb(0, 200, 0);

class SheetPainter : public ModelTest {
protected:
    SheetPainter() { project.SetMeasurer(&fonts); }

    QImage paint(const TPaintOptions& options = {}, QRgb background = kWhite)
    {
        QImage image(project.page.width + 40, project.page.height + 40, QImage::Format_RGB32);
        image.fill(background);
        QPainter p(&image);
        painter.Paint(p, *sheet, options);
        return image;
    }

    // A module whose 24 x 16 symbol is white with a red frame and a blue
    // middle pixel, without pins (placed exactly where asked).
    TPrototyp& framed()
    {
        TPrototyp& proto = module("BOX", { { "V", 16, 10 } }, {}, QSize(24, 16));
        proto.symbol.fill(Qt::white);
        QPainter p(&proto.symbol);
        p.setPen(Qt::red);
        p.drawRect(0, 0, 23, 15);
        p.end();
        proto.symbol.setPixel(12, 8, qRgb(0, 0, 255));
        return proto;
    }

    // The same text drawn by the sheet font at (x, y) on white.
    static QImage textAlone(QSize size, int x, int y, const std::string& text)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(kWhite);
        QPainter p(&image);
        p.setFont(TSheetPainter::SheetFont());
        p.drawText(QPointF(x, y + p.fontMetrics().ascent()), toUnicode(text));
        return image;
    }

    // Whether the two images agree inside the rectangle.
    static bool same(const QImage& a, const QImage& b, const QRect& r)
    {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return false;
        return true;
    }

    static int darkPixels(const QImage& image, const QRect& r)
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    }

    TFontMeasurer fonts { TSheetPainter::SheetFont() };
    TSheetPainter painter;
};

TEST_F(SheetPainter, PageBorderAndTitleBlock)
{
    const int w = project.page.width, h = project.page.height;
    const QImage image = paint();

    // The border: x = W down to y = H, and y = H across; nothing beyond.
    for (int y : { 0, 100, h / 2, h - 120 })
        EXPECT_EQ(image.pixel(w, y), kBlack) << "border at y=" << y;
    for (int x : { 0, 100, w / 2 })
        EXPECT_EQ(image.pixel(x, h), kBlack) << "border at x=" << x;
    EXPECT_EQ(image.pixel(w + 1, 100), kWhite);
    EXPECT_EQ(image.pixel(100, h + 1), kWhite);
    EXPECT_EQ(image.pixel(w - 1, 100), kWhite);

    // The title block's lines, each where it runs and not past its ends.
    struct Probe {
        int dx, dy;
        QRgb colour;
    };
    const Probe probes[] = {
        { -402, -80, kBlack }, { -402, -101, kWhite }, { -250, -100, kBlack }, // frame
        { -350, -62, kBlack }, { -403, -62, kWhite },                         // full-width line at H-62
        { -200, -40, kBlack }, { -350, -40, kWhite },                         // H-40 from W-300 only
        { -300, -20, kBlack }, { -300, -80, kWhite },                         // W-300 below H-62 only
        { -130, -90, kBlack }, { -130, -5, kBlack },                          // W-130 full height
        { -70, -20, kBlack }, { -70, -50, kWhite },                           // W-70 below H-40 only
    };
    for (const Probe& p : probes)
        EXPECT_EQ(image.pixel(w + p.dx, h + p.dy), p.colour) << "(W" << p.dx << ", H" << p.dy << ")";

    // The captions and the sheet number are there; an empty field stays empty.
    EXPECT_GT(darkPixels(image, QRect(w - 400, h - 98, 30, 10)), 0) << "Název:";
    EXPECT_GT(darkPixels(image, QRect(w - 126, h - 38 + 14, 30, 16)), 0) << "1/1";
    EXPECT_EQ(darkPixels(image, QRect(w - 296, h - 24, 150, 20)), 0) << "no document number";
    sheet->SetDocnum("D-17");
    EXPECT_GT(darkPixels(paint(), QRect(w - 296, h - 24, 150, 20)), 0) << "the document number";
}

TEST_F(SheetPainter, GridDotsOnlyAtMultiplesOfEightAndOnlyWhenOn)
{
    EXPECT_EQ(paint().pixel(8, 8), kWhite);
    TPaintOptions options;
    options.grid = true;
    const QImage image = paint(options);
    for (QPoint p : { QPoint(0, 0), QPoint(8, 8), QPoint(16, 24), QPoint(400, 304) })
        EXPECT_EQ(image.pixel(p), kBlack) << p.x() << "," << p.y();
    for (QPoint p : { QPoint(9, 8), QPoint(12, 8), QPoint(8, 12), QPoint(403, 300) })
        EXPECT_EQ(image.pixel(p), kWhite) << p.x() << "," << p.y();
    // Only inside the page.
    EXPECT_EQ(image.pixel(project.page.width + 8, 8), kWhite);
}

TEST_F(SheetPainter, SymbolWithWhiteTransparentAndSelectionFrame)
{
    TGrafPrvek* element = sheet->AddElement(framed(), 40, 40);
    ASSERT_EQ(element->x, 40);

    QImage image = paint({}, kGreen);
    EXPECT_EQ(image.pixel(40, 40), qRgb(255, 0, 0)) << "frame";
    EXPECT_EQ(image.pixel(52, 48), qRgb(0, 0, 255)) << "middle pixel";
    EXPECT_EQ(image.pixel(45, 45), kGreen) << "white is transparent";
    EXPECT_EQ(image.pixel(39, 40), kGreen);

    element->SetSelected(true);
    const QRgb navy = TSheetPainter::kSelection.rgb();
    image = paint({}, kGreen);
    EXPECT_EQ(image.pixel(45, 45), navy) << "the frame shows through";
    EXPECT_EQ(image.pixel(40 + 24, 40 + 16), navy) << "width + 1, height + 1";
    EXPECT_EQ(image.pixel(40 + 25, 40 + 8), kGreen);
    EXPECT_EQ(image.pixel(40, 40), qRgb(255, 0, 0));

    TPaintOptions noSelection;
    noSelection.selection = false;
    EXPECT_EQ(paint(noSelection, kGreen).pixel(45, 45), kGreen);
}

TEST_F(SheetPainter, StatePicturesFollowTheWatchedItem)
{
    // Two overlapping pictures: red for V in 1..5, blue for V in 3..Max% of
    // 50 (the bound scaled by the item Max); the first declared ends on top.
    TPrototyp& proto = module("LAMP", { { "V", 16, 10 }, { "Max", 16, 10 } }, {}, QSize(24, 16));
    proto.symbol.fill(Qt::white);
    auto picture = [](QColor colour) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    TStatePicture red;
    red.item = 0;
    red.low = 1;
    red.high = 5;
    red.dx = 2;
    red.dy = 2;
    red.picture = picture(Qt::red);
    TStatePicture blue = red;
    blue.low = 3;
    blue.high = 50;
    blue.highItem = 1;
    blue.dx = 4;
    blue.picture = picture(Qt::blue);
    proto.states = { red, blue };
    TGrafPrvek* lamp = sheet->AddElement(proto, 40, 40);
    TItem& v = *lamp->FindItem("V");
    lamp->FindItem("Max")->StoreValue(20); // blue up to 20 * 50 / 100 = 10

    struct Case {
        int32_t value;
        QRgb at43;   // (42..45) red only
        QRgb at47;   // (44..47) blue only
        QRgb overlap; // (44, 42)
    };
    const QRgb r = qRgb(255, 0, 0), b = qRgb(0, 0, 255);
    const Case cases[] = {
        { 0, kWhite, kWhite, kWhite }, { 1, r, kWhite, r }, { 4, r, b, r }, { 10, kWhite, b, b }, { 11, kWhite, kWhite, kWhite },
    };
    for (const Case& c : cases) {
        v.StoreValue(c.value);
        const QImage image = paint();
        EXPECT_EQ(image.pixel(42, 43), c.at43) << c.value;
        EXPECT_EQ(image.pixel(47, 43), c.at47) << c.value;
        EXPECT_EQ(image.pixel(44, 42), c.overlap) << c.value;
    }
}

TEST_F(SheetPainter, LinkShowsItsNameThenItsValue)
{
    TPrototyp& source = module("K", { { "Q", 16, -10 } }, { QPoint(24, 8) }, QSize(24, 16));
    source.symbol.fill(Qt::white);
    TGrafPrvek* constant = sheet->AddElement(source, 16, 40);
    constant->FindItem("Q")->SetValueText("1234");
    TOdkaz* link = sheet->AddLink(96, 48, "speed", false);
    connect(*link, pin(constant, "Q"));
    const bool modified = sheet->modified;
    const QRect box(link->x, link->y, link->width, link->height);

    const QImage names = paint();
    EXPECT_EQ(TSheetPainter::LinkText(*link, false), " speed ");
    const QRect text(link->x + 9, link->y + 1, fonts.TextWidth(" speed ") - 1, link->height - 2);
    EXPECT_TRUE(same(names, textAlone(names.size(), link->x + 9, link->y, " speed "), text));

    TPaintOptions values;
    values.showValues = true;
    const QImage shown = paint(values);
    EXPECT_EQ(TSheetPainter::LinkText(*link, true), "1234");
    const QRect valueText(link->x + 9, link->y + 1, fonts.TextWidth("1234") - 1, link->height - 2);
    EXPECT_TRUE(same(shown, textAlone(shown.size(), link->x + 9, link->y, "1234"), valueText));
    EXPECT_FALSE(same(shown, names, text));

    // Painting changed nothing.
    EXPECT_EQ(QRect(link->x, link->y, link->width, link->height), box);
    EXPECT_EQ(sheet->modified, modified);
    EXPECT_TRUE(events.messages.empty());
}

TEST_F(SheetPainter, UnreadableValuesAreMarkedWithoutAMessage)
{
    // A 4-bit item cannot be read from the controller's RAM: online, its
    // label and the link it feeds show "?".
    TPrototyp& odd = module("ODD", { { "Q", 4, 10 } }, { QPoint(24, 8) }, QSize(24, 16));
    odd.symbol.fill(Qt::white);
    odd.lower = 0;
    TGrafPrvek* element = sheet->AddElement(odd, 16, 40);
    TOdkaz* link = sheet->AddLink(96, 48, "nibble", false);
    connect(*link, pin(element, "Q"));
    project.online = true;

    EXPECT_EQ(TSheetPainter::LinkText(*link, true), "?");
    TPaintOptions values;
    values.showValues = true;
    values.online = true;
    const QImage image = paint(values);
    EXPECT_TRUE(same(image, textAlone(image.size(), link->x + 9, link->y, "?"),
                     QRect(link->x + 9, link->y + 1, fonts.TextWidth("?"), link->height - 2)));
    const int labelY = element->y + element->height;
    EXPECT_TRUE(same(image, textAlone(image.size(), element->x, labelY, "?"),
                     QRect(element->x, labelY, fonts.TextWidth("?") + 4, fonts.TextHeight())));
    EXPECT_TRUE(events.messages.empty());
    project.online = false;
}

// Values the last poll did not read are drawn grey (link text, label) and
// faded (pin pictures); current ones black, as are names.
TEST_F(SheetPainter, StaleValuesAreGreyCurrentOnesBlack)
{
    TPrototyp& source = module("K", { { "Q", 16, -10 } }, { QPoint(24, 8) }, QSize(24, 16));
    source.symbol.fill(Qt::white);
    source.lower = 0;
    TGrafPrvek* constant = sheet->AddElement(source, 16, 40);
    constant->FindItem("Q")->SetValueText("1234");
    TOdkaz* link = sheet->AddLink(96, 48, "speed", false);
    connect(*link, pin(constant, "Q"));
    const QRect linkText(link->x + 9, link->y + 1, fonts.TextWidth("1234") - 1, link->height - 2);
    const QRect label(constant->x, constant->y + constant->height, fonts.TextWidth("Q=1234"), fonts.TextHeight());
    const TPin* q = pin(constant, "Q");
    const QPoint pinArt(q->x + 2, q->y + 2); // the frame of "PINL"

    auto greyOnly = [](const QImage& image, const QRect& r) {
        int grey = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const int g = qGray(image.pixel(x, y));
                if (g < 0x90)
                    return false; // darker than the stale colour's text gets
                grey += g < 0xF0;
            }
        return grey > 0;
    };
    std::vector<std::pair<int32_t, int32_t>> asked;
    bool current = false;
    TPaintOptions o;
    o.showValues = true;
    o.fresh = [&](int32_t address, int32_t size) {
        asked.emplace_back(address, size);
        return current;
    };

    const QImage stale = paint(o);
    EXPECT_TRUE(greyOnly(stale, linkText));
    EXPECT_TRUE(greyOnly(stale, label));
    const std::pair<int32_t, int32_t> value(link->SignalAddress(), link->SignalSize());
    EXPECT_NE(std::find(asked.begin(), asked.end(), value), asked.end());

    current = true;
    const QImage fresh = paint(o);
    EXPECT_GT(darkPixels(fresh, linkText), 0);
    EXPECT_GT(darkPixels(fresh, label), 0);
    EXPECT_TRUE(same(fresh, paint([&] { TPaintOptions all = o; all.fresh = nullptr; return all; }()), fresh.rect()));
    // The pin's picture is faded when stale.
    EXPECT_LT(qGray(fresh.pixel(pinArt)), qGray(stale.pixel(pinArt)));

    // Names are not values: black whatever the freshness.
    current = false;
    o.showValues = false;
    const QRect name(link->x + 9, link->y + 1, fonts.TextWidth(" speed ") - 1, link->height - 2);
    EXPECT_GT(darkPixels(paint(o), name), 0);
}

TEST_F(SheetPainter, PinsAndPointsInTheirStates)
{
    gate().symbol.fill(Qt::white);
    TGrafPrvek* a = sheet->AddElement(gate(), 40, 40);
    TGrafPrvek* b = sheet->AddElement(gate(), 160, 40);
    TPin* q = pin(a, "Q");
    TPin* in = pin(b, "A");
    TBod* bend = sheet->AddPoint(120, 120);
    connect(*in, bend);
    connect(*bend, q);
    TBod* open = sheet->AddPoint(120, 200);

    // The marker of each object lies at its corner + 2; compare with the art.
    auto shows = [](const QImage& image, const TBod& object, const char* name, QPoint at) {
        const QImage& art = TPointArt::picture(name);
        for (int y = 0; y < art.height(); ++y)
            for (int x = 0; x < art.width(); ++x)
                if (qAlpha(art.pixel(x, y)) == 255 && image.pixel(at.x() + x, at.y() + y) != (art.pixel(x, y) | 0xFF000000))
                    return false;
        return true;
    };
    QImage image = paint();
    EXPECT_TRUE(shows(image, *q, "PIN0", QPoint(q->x + 2, q->y + 2)));
    EXPECT_TRUE(shows(image, *bend, "BOD0", QPoint(bend->x + 2, bend->y + 2)));
    EXPECT_TRUE(shows(image, *open, "BODE", QPoint(open->x + 2, open->y + 2)));
    // The wire runs from the pin's anchor to the bend's and on to the pin.
    EXPECT_EQ(image.pixel(q->AnchorX() + (bend->AnchorX() - q->AnchorX()) / 2,
                          q->AnchorY() + (bend->AnchorY() - q->AnchorY()) / 2), kBlack);

    a->FindItem("Q")->StoreValue(1);
    image = paint();
    EXPECT_TRUE(shows(image, *q, "PIN1", QPoint(q->x + 2, q->y + 2)));

    // Printing hides bends.
    TPaintOptions print;
    print.printing = true;
    EXPECT_EQ(paint(print).pixel(bend->AnchorX(), bend->AnchorY() + 1), kWhite);

    // Online, a var pin without wires and alias is not painted.
    auto& proto = const_cast<TPrototyp&>(*b->prototype);
    proto.items[1].isVar = true;
    TPin* free = pin(b, "B");
    TPaintOptions online;
    online.online = true;
    project.online = true;
    EXPECT_EQ(paint(online).pixel(free->x + 4, free->y + 4), paint(online).pixel(free->x + 20, free->y + 40));
    project.online = false;
    EXPECT_TRUE(shows(paint(), *free, "PIN0", QPoint(free->x + 2, free->y + 2)));
    proto.items[1].isVar = false;
}

TEST_F(SheetPainter, CommentsAndExtent)
{
    TKoment* comment = sheet->AddComment(1200, 40, "first\nsecond");
    const QRect extent = TSheetPainter::Extent(*sheet);
    EXPECT_EQ(extent.right(), comment->x + comment->width);
    EXPECT_EQ(extent.bottom(), project.page.height);
    TPaintOptions options;
    QImage image(extent.size(), QImage::Format_RGB32);
    image.fill(kWhite);
    QPainter p(&image);
    painter.Paint(p, *sheet, options);
    p.end();
    EXPECT_TRUE(same(image, textAlone(image.size(), 1204, 44, "first"), QRect(1204, 44, fonts.TextWidth("first"), 12)));
    EXPECT_TRUE(same(image, textAlone(image.size(), 1204, 44 + fonts.TextHeight(), "second"),
                     QRect(1204, 44 + fonts.TextHeight(), fonts.TextWidth("second"), 12)));
}

TEST(LogoPlacement, KeepsProportionsInsideTheField)
{
    const QSize page(1084, 756);
    EXPECT_EQ(TSheetPainter::LogoRect(page, QSize(200, 120)), QRectF(683, 695, 100, 60));
    EXPECT_EQ(TSheetPainter::LogoRect(page, QSize(400, 60)), QRectF(683, 695, 100, 15));
    EXPECT_EQ(TSheetPainter::LogoRect(page, QSize(30, 60)), QRectF(683, 695, 30, 60));
    EXPECT_EQ(TSheetPainter::LogoRect(QSize(756, 1084), QSize(10, 10)), QRectF(355, 1023, 60, 60));
    EXPECT_TRUE(TSheetPainter::LogoRect(page, QSize()).isEmpty());
}

} // namespace
} // namespace qx::test
