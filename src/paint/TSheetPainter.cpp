/*
 * Draws one sheet of a project with QPainter in layers: the page frame and title block, element
 * symbols with their state pictures and labels, wires, then pin, point and link markers, comments,
 * and an optional grid, each layer over the last. Paint sets the offset, scale, pen and clip from
 * the options, then calls the per-kind painters, skipping objects outside the clip. Values read
 * from the model pass through readable and stale, so a read that throws shows a placeholder or
 * counts as current instead of ending the paint. Symbol pictures, converted to make white
 * transparent, are cached per source image in transparent_.
 */
#include "TSheetPainter.h"

#include "TPointArt.h"

#include "Cp1250.h"
#include "TBod.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TKoment.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TPrototyp.h"
#include "TPrototypItem.h"
#include "TSchema.h"
#include "ValueFormat.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <exception>
#include <vector>

namespace qx {

// These are the selection fill behind selected objects, the silver behind printed link texts, and
// the grey for stale values.
const QColor TSheetPainter::kSelection(0x00, 0x00, 0x80);
const QColor TSheetPainter::kPrintedLink(0xC0, 0xC0, 0xC0);
const QColor TSheetPainter::kStale(0xA0, 0xA0, 0xA0);

namespace {

// Title block captions; the positions are relative to the page's bottom
// right corner (W, H).
inline constexpr std::string_view kTitleCaption = "Název:"_w;
inline constexpr std::string_view kAuthorCaption = "Autor:";
inline constexpr std::string_view kDateCaption = "Datum: ";
inline constexpr std::string_view kFileCaption = "Soubor: ";
inline constexpr std::string_view kDocnumCaption = "Číslo dokumentu:"_w;
inline constexpr std::string_view kSheetCaption = "List:";
inline constexpr std::string_view kRevisionCaption = "Revize:";

struct Caption {
    int dx, dy; // from (W, H)
    std::string_view text;
};
// paintPage finds the date and file captions by comparing text, so the caption texts must stay
// distinct. The date caption is drawn at (W - 298, H - 60).
const Caption kCaptions[] = {
    { -400, -98, kTitleCaption }, { -128, -98, kAuthorCaption }, { -298, -60, kDateCaption },
    { -128, -60, kFileCaption }, { -298, -38, kDocnumCaption }, { -128, -38, kSheetCaption },
    { -68, -38, kRevisionCaption },
};

// Lines of the title block: (x1, y1, x2, y2) from (W, H).
struct Line {
    int x1, y1, x2, y2;
};
// The right and bottom edges of the block are the page border, drawn separately in paintPage.
const Line kTitleLines[] = {
    { -402, -100, 0, -100 }, { -402, -100, -402, 0 }, // the frame's top and left
    { -402, -62, 0, -62 },   { -300, -40, 0, -40 },
    { -300, -62, -300, 0 },  { -130, -100, -130, 0 }, { -70, -40, -70, 0 },
};

// A value read from the model; a read that fails draws "?".
template <typename F>
std::string readable(F&& read)
{
    try {
        return read();
    } catch (const std::exception&) {
        return std::string(TSheetPainter::kUnreadable);
    }
}

void drawText(QPainter& p, double x, double y, const std::string& text)
{
    // The y passed in is the text's top; adding the ascent turns it into the baseline that
    // QPainter expects.
    p.drawText(QPointF(x, y + p.fontMetrics().ascent()), toUnicode(text));
}

// Whether the options mark the value at (address, size) stale; an address
// that cannot be read is not a value read from the controller.
template <typename A, typename S>
bool stale(const TPaintOptions& o, A&& address, S&& size)
{
    // Printing never greys values, and without a fresh callback every value is current. Address
    // and size come as callables so that reading them also falls inside the try.
    if (!o.fresh || o.printing)
        return false;
    try {
        return !o.fresh(address(), size());
    } catch (const std::exception&) {
        return false;
    }
}

// Draws text in the stale colour when asked, restoring the pen after.
void drawValueText(QPainter& p, double x, double y, const std::string& text, bool isStale)
{
    if (!isStale) {
        drawText(p, x, y, text);
        return;
    }
    // The pen is saved and put back, so later drawing keeps the black pen.
    const QPen pen = p.pen();
    p.setPen(QPen(TSheetPainter::kStale, pen.widthF()));
    drawText(p, x, y, text);
    p.setPen(pen);
}

// A picture drawn faded when its value is stale.
void drawValuePicture(QPainter& p, QPoint at, const QImage& picture, bool isStale)
{
    if (isStale) {
        // save and restore bracket the opacity change, so later drawing is opaque again.
        p.save();
        p.setOpacity(TSheetPainter::kStaleOpacity);
    }
    p.drawImage(at, picture);
    if (isStale)
        p.restore();
}

// A wire's target counts only when it exists, belongs to this sheet and is shown.
bool onSheet(const TBod* object, const TSchema& sheet) { return object && object->sheet == &sheet && object->shown; }

// The rectangle (x, y, w, h) of an object box.
QRect box(int32_t x, int32_t y, int32_t w, int32_t h) { return QRect(x, y, w, h); }

} // namespace

// Pixel sizes keep text the same size in sheet pixels whatever the device resolution; the scale
// set in Paint then enlarges it.
QFont TSheetPainter::SheetFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

QFont TSheetPainter::CaptionFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11); // 8 point on a 96 dpi screen
    return font;
}

QFont TSheetPainter::ValueFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(16); // 12 point on a 96 dpi screen
    return font;
}

QSize TSheetPainter::PageSize(const TProjekt& project) { return QSize(project.page.width, project.page.height); }

// Starts from the page plus one pixel, so the border lines at the page's width and height are
// included, then grows by each shown object's box. Elements grow by one text line above or below
// for their labels, matching where paintElement draws them.
QRect TSheetPainter::Extent(const TSchema& sheet)
{
    const QSize page = PageSize(*sheet.project);
    QRect extent(0, 0, page.width() + 1, page.height() + 1);
    const int32_t line = sheet.project->Measurer().TextHeight();
    for (const TPrvek* object : sheet.all) {
        if (!object->shown)
            continue;
        QRect r = box(object->x, object->y, object->width + 1, object->height + 1);
        if (const auto* element = dynamic_cast<const TGrafPrvek*>(object))
            r.adjust(0, element->upperLabel >= 0 ? -line : 0, 0, element->lowerLabel >= 0 ? line : 0);
        extent |= r;
    }
    return extent;
}

// Fits the picture into 100 x 60 keeping its proportions: a 200 x 60 logo gets factor 0.5 and
// becomes 100 x 30. Its top left sits one pixel inside the title block field bounded by the lines
// at W - 402 and H - 62.
QRectF TSheetPainter::LogoRect(QSize page, QSize picture)
{
    if (picture.isEmpty())
        return {};
    const double factor = std::min(100.0 / picture.width(), 60.0 / picture.height());
    return QRectF(page.width() - 401, page.height() - 61, picture.width() * factor, picture.height() * factor);
}

// Names are padded with a blank on each side, and the blanks count in the width LinkBox measures.
std::string TSheetPainter::LinkText(const TOdkaz& link, bool showValues)
{
    if (!showValues)
        return " " + link.label + " ";
    return readable([&] { return formatValue(link.SignalValue(), link.SignalSize(), link.SignalFormat()); });
}

QRect TSheetPainter::LinkBox(const TOdkaz& link, const std::string& text)
{
    // Nine pixels beyond the text make room for the markers. A source link is right-aligned, its
    // right edge 5 pixels past the anchor: a text width of 40 gives width 49 and x = AnchorX - 44.
    const int32_t width = link.Project().Measurer().TextWidth(text) + 9;
    const int32_t height = link.height;
    if (link.IsSource())
        return QRect(link.AnchorX() + 5 - width, link.y, width, height);
    return QRect(link.x, link.y, width, height);
}

const QImage& TSheetPainter::transparent(const QImage& picture)
{
    // Entries are keyed by the source image's cacheKey, so each distinct picture is converted
    // once. The empty entry made by try_emplace is filled just below.
    auto [it, added] = transparent_.try_emplace(picture.cacheKey());
    if (added) {
        QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        // Pure white, whatever its alpha, becomes fully transparent, so symbols drawn on white let
        // the sheet and the selection fill show through.
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((row[x] & 0xFFFFFF) == 0xFFFFFF)
                    row[x] = 0;
        }
        it->second = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return it->second;
}

void TSheetPainter::Paint(QPainter& p, const TSchema& sheet, const TPaintOptions& o)
{
    p.save();
    // Translating before scaling makes the offset device pixels, and everything drawn afterwards
    // sheet pixels.
    p.translate(o.offset);
    p.scale(o.scale, o.scale);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // After scaling, pen width is in sheet units, so dividing by the scale gives penWidth device
    // pixels. Without a penWidth, lines are one sheet pixel wide.
    QPen pen(Qt::black, o.penWidth > 0 ? o.penWidth / o.scale : 1.0);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (!o.clip.isEmpty())
        p.setClipRect(o.clip);
    // Boxes are widened by a pixel so pen strokes on their edges are not missed.
    auto visible = [&](const QRect& r) { return o.clip.isEmpty() || o.clip.intersects(QRectF(r).adjusted(-1, -1, 1, 1)); };

    paintPage(p, sheet, o);

    // The test box reaches 20 pixels above and below the element and 200 to its right, so labels
    // overhanging it are still repainted.
    for (const auto& element : sheet.elements)
        if (element->shown && visible(QRect(element->x, element->y - 20, element->width + 200, element->height + 40)))
            paintElement(p, *element, o);

    // Wires first, then every marker over them.
    for (const TBod* wire : sheet.wires) {
        // A wire is a line from the object's anchor to its target's anchor, drawn only when the
        // target is shown on this same sheet.
        if (!wire->shown || !wire->DrawsWire() || !onSheet(wire->target, sheet))
            continue;
        if (const TPin* pin = wire->AsPin(); pin && o.online && pin->HiddenOnline())
            continue;
        const QLine line(wire->AnchorX(), wire->AnchorY(), wire->target->AnchorX(), wire->target->AnchorY());
        if (visible(QRect(line.p1(), line.p2()).normalized()))
            p.drawLine(line);
    }
    // Markers and links come in a second pass so no wire is drawn over them. The test box reaches
    // 200 pixels to either side because a source link's box extends left of its object.
    for (const TBod* wire : sheet.wires)
        if (wire->shown && visible(QRect(wire->x - 200, wire->y, wire->width + 400, wire->height + 1)))
            paintWireDetail(p, *wire, o);

    // The font is set again here because paintPage leaves the value font in place when no element
    // was painted.
    p.setFont(SheetFont());
    for (const auto& comment : sheet.comments)
        if (comment->shown && visible(QRect(comment->x, comment->y, comment->width + 1, comment->height + 1)))
            paintComment(p, *comment, o);

    // The grid is drawn last, over everything else.
    if (o.grid)
        paintGrid(p, sheet, o);
    p.restore();
}

void TSheetPainter::paintPage(QPainter& p, const TSchema& sheet, const TPaintOptions& o)
{
    const TProjekt& project = *sheet.project;
    const int w = project.page.width, h = project.page.height;
    // Only the right and bottom page borders are drawn.
    p.drawLine(w, 0, w, h);
    p.drawLine(w, h, 0, h);
    for (const Line& l : kTitleLines)
        p.drawLine(w + l.x1, h + l.y1, w + l.x2, h + l.y2);

    p.setFont(CaptionFont());
    // Values sit one caption line, plus 2 pixels, below their captions.
    const int lineHeight = p.fontMetrics().height() + 2;
    for (const Caption& c : kCaptions) {
        std::string text(c.text);
        // The date and file captions are followed by the project's file time and short file name,
        // in the caption font.
        if (c.text == kDateCaption)
            text += project.fileTime;
        else if (c.text == kFileCaption)
            text += project.shortFileName;
        drawText(p, w + c.dx, h + c.dy, text);
    }

    if (o.logo && !o.logo->isNull())
        p.drawImage(LogoRect(QSize(w, h), o.logo->size()), *o.logo);

    p.setFont(ValueFont());
    // Sheets are numbered from 1 out of all sheets in the project, as 2/5.
    const std::string number = std::to_string(sheet.Index() + 1) + "/" + std::to_string(project.sheets.size());
    drawText(p, w - 396, h - 98 + lineHeight, sheet.title);
    drawText(p, w - 126, h - 98 + lineHeight, sheet.author);
    drawText(p, w - 296, h - 38 + lineHeight, sheet.docnum);
    drawText(p, w - 126, h - 38 + lineHeight, number);
    drawText(p, w - 66, h - 38 + lineHeight, sheet.revision);
}

void TSheetPainter::paintGrid(QPainter& p, const TSchema& sheet, const TPaintOptions& o)
{
    const int w = sheet.project->page.width, h = sheet.project->page.height;
    QRect area(0, 0, w, h);
    if (!o.clip.isEmpty())
        area &= o.clip.toAlignedRect();
    std::vector<QPoint> dots;
    // Rounds the first dot up to a multiple of kGrid: with kGrid 8, a clip starting at x 13 starts
    // the dots at 16.
    const int x0 = (std::max(area.left(), 0) + TPrvek::kGrid - 1) / TPrvek::kGrid * TPrvek::kGrid;
    const int y0 = (std::max(area.top(), 0) + TPrvek::kGrid - 1) / TPrvek::kGrid * TPrvek::kGrid;
    // Dots stop short of the page width and height, so none fall on the border lines.
    for (int y = y0; y <= area.bottom() && y < h; y += TPrvek::kGrid)
        for (int x = x0; x <= area.right() && x < w; x += TPrvek::kGrid)
            dots.emplace_back(x, y);
    // All dots go out in a single drawPoints call.
    p.drawPoints(dots.data(), int(dots.size()));
}

void TSheetPainter::paintElement(QPainter& p, const TGrafPrvek& element, const TPaintOptions& o)
{
    // The selection fill goes first, so the symbol, transparent where white, is drawn over it.
    if (o.selection && element.selected)
        p.fillRect(QRect(element.x, element.y, element.width + 1, element.height + 1), kSelection);
    const TPrototyp& proto = *element.prototype;
    if (!proto.symbol.isNull())
        p.drawImage(QPoint(element.x, element.y), transparent(proto.symbol));

    // State pictures from the last declared to the first, so that where they
    // overlap the first declared ends on top.
    auto current = [&](int32_t index, int64_t fallback) -> int64_t {
        // An index outside the element's items yields the fallback instead of throwing.
        if (index < 0 || std::size_t(index) >= element.items.size())
            return fallback;
        return element.items[std::size_t(index)]->CurrentValue();
    };
    for (auto it = proto.states.rbegin(); it != proto.states.rend(); ++it) {
        const TStatePicture& state = *it;
        // States without a picture, or whose item index is outside the items, are skipped before
        // anything is read.
        if (state.picture.isNull() || state.item < 0 || std::size_t(state.item) >= element.items.size())
            continue;
        try {
            const int64_t value = current(state.item, 0);
            // With lowItem or highItem set, that bound is the item's current value scaled by the
            // percentage in low or high: an item at 200 with low 50 gives a lower bound of 100.
            // Otherwise low and high are the bounds themselves.
            const int64_t low = state.lowItem >= 0 ? current(state.lowItem, 0) * state.low / 100 : state.low;
            const int64_t high = state.highItem >= 0 ? current(state.highItem, 0) * state.high / 100 : state.high;
            if (value >= low && value <= high) {
                const TItem& item = *element.items[std::size_t(state.item)];
                drawValuePicture(p, QPoint(element.x + state.dx, element.y + state.dy), transparent(state.picture),
                                 stale(o, [&] { return item.Address(); }, [&] { return item.Size(); }));
            }
        } catch (const std::exception&) {
            // A state that cannot be read shows no picture.
        }
    }

    p.setFont(SheetFont());
    const int lineHeight = p.fontMetrics().height();
    // A label is stale only when its index names one of the element's items and that item's value
    // is stale.
    auto labelStale = [&](int32_t index) {
        if (index < 0 || std::size_t(index) >= element.items.size())
            return false;
        const TItem& item = *element.items[std::size_t(index)];
        return stale(o, [&] { return item.Address(); }, [&] { return item.Size(); });
    };
    // The lower label hangs from the element's bottom edge, and the upper one sits a text line
    // above its top, as Extent allows for.
    if (element.lowerLabel >= 0)
        drawValueText(p, element.x, element.y + element.height, readable([&] { return element.LabelText(false); }),
                      labelStale(element.lowerLabel));
    if (element.upperLabel >= 0)
        drawValueText(p, element.x, element.y - lineHeight, readable([&] { return element.LabelText(true); }),
                      labelStale(element.upperLabel));
}

void TSheetPainter::paintWireDetail(QPainter& p, const TBod& wire, const TPaintOptions& o)
{
    // Links draw their whole box, text and markers in paintLink.
    if (const TOdkaz* link = wire.AsLink()) {
        paintLink(p, *link, o);
        return;
    }
    const TPin* pin = wire.AsPin();
    if (pin && o.online && pin->HiddenOnline())
        return;
    if (o.selection && wire.selected)
        p.fillRect(QRect(wire.x, wire.y, wire.width + 1, wire.height + 1), kSelection);
    std::string name;
    // A pin whose picture name cannot be read shows the PINX picture.
    if (pin) {
        try {
            name = pin->PinBitmap();
        } catch (const std::exception&) {
            name = "PINX";
        }
    } else {
        name = wire.PointBitmap(o.printing);
    }
    // Only pins can be faded; other point markers are never drawn stale.
    if (const QImage& art = TPointArt::picture(name); !art.isNull()) {
        const bool isStale = pin && stale(o, [&] { return pin->SignalAddress(); }, [&] { return pin->SignalSize(); });
        drawValuePicture(p, QPoint(wire.x + 2, wire.y + 2), art, isStale);
    }
    // The breakpoint ring is drawn after the marker, at the object's corner, so the 9 x 9 ring
    // frames the 5 x 5 marker drawn 2 pixels in.
    if (pin)
        if (const QImage& mark = TPointArt::picture(pin->BreakpointBitmap()); !mark.isNull())
            p.drawImage(QPoint(wire.x, wire.y), mark);
}

void TSheetPainter::paintLink(QPainter& p, const TOdkaz& link, const TPaintOptions& o)
{
    // Printing always shows names, whatever showValues says.
    const bool values = o.showValues && !o.printing;
    const std::string text = LinkText(link, values);
    const QRect r = LinkBox(link, text);
    if (o.selection && link.selected)
        p.fillRect(QRect(r.x(), r.y(), r.width() + 1, r.height() + 1), kSelection);
    p.setFont(SheetFont());
    // A target link's text starts after its anchor's marker. A source link's
    // wire leaves at the right, so its text sits between the two markers,
    // which fall on the blanks around the label.
    const int textX = link.IsSource() ? r.x() + 4 : r.x() + 9;
    // The text box leaves out the 9 marker pixels. A target link loses them all on the left, a
    // source link 4 on the left and 5 on the right.
    const QRect textBox(textX, r.y(), r.width() - 9, r.height());
    p.fillRect(textBox, o.printing ? kPrintedLink : QColor(Qt::white));
    // A thin frame keeps the label apart from wires running past it.
    const QPen pen = p.pen();
    p.setPen(QPen(Qt::gray, pen.widthF()));
    p.drawRect(textBox.adjusted(-1, 0, 0, -1));
    p.setPen(pen);
    drawValueText(p, textX, r.y(), text,
                  values && stale(o, [&] { return link.SignalAddress(); }, [&] { return link.SignalSize(); }));

    const QImage& marker = TPointArt::picture(link.PointBitmap(o.printing));
    // The 5 x 5 marker is centred vertically on the anchor.
    const int markerY = link.AnchorY() - 2;
    if (!marker.isNull()) {
        p.drawImage(QPoint(r.x() + 2, markerY), marker);
        // A source link gets a second marker at its right end. Since r.x() = AnchorX + 5 - width,
        // that marker lands at AnchorX - 2, centred on the anchor.
        if (link.IsSource())
            p.drawImage(QPoint(r.x() + r.width() - 7, markerY), marker);
    }
}

void TSheetPainter::paintComment(QPainter& p, const TKoment& comment, const TPaintOptions& o)
{
    if (o.selection && comment.selected)
        p.fillRect(QRect(comment.x, comment.y, comment.width + 1, comment.height + 1), kSelection);
    // Lines are spaced by the project's text measurer rather than the painter's font metrics, and
    // the text starts 4 pixels in from the comment's corner.
    const int lineHeight = comment.Project().Measurer().TextHeight();
    for (std::size_t i = 0; i < comment.lines.size(); ++i)
        drawText(p, comment.x + 4, comment.y + 4 + int(i) * lineHeight, comment.lines[i]);
}

} // namespace qx
