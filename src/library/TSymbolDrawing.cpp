#include "TSymbolDrawing.h"

#include "Cp1250.h"
#include "Error.h"
#include "TTokens.h"

#include <QBrush>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace qx {

namespace {

// Limits that keep a hostile text from exhausting memory or time; real
// symbols are a few dozen pixels.
constexpr int32_t kMaxPictureSide = 2048;
constexpr int32_t kMaxCoordinate = 32767;
constexpr int32_t kMaxPenWidth = 1024;
constexpr int32_t kMaxFontHeight = 1024;

constexpr QRgb kWhite = 0xFFFFFF;
constexpr std::string_view kOperators = "+-*/&|^\\";

int clampCoord(int64_t v)
{
    return int(std::clamp<int64_t>(v, -kMaxCoordinate, kMaxCoordinate));
}

// The rectangle from the corner (x, y) to (x + w, y + h), the second corner
// excluded, normalised so that a negative size extends to the other side.
QRect cornerRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    int64_t x1 = x, y1 = y, x2 = int64_t(x) + w, y2 = int64_t(y) + h;
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    const int l = clampCoord(x1), t = clampCoord(y1), r = clampCoord(x2), b = clampCoord(y2);
    return QRect(l, t, r - l, b - t);
}

// A rectangle as Qt's outline drawing covers it: the outline of a 1-pixel
// pen runs on the first and the last included pixel.
QRect outlineRect(const QRect& r)
{
    return QRect(r.left(), r.top(), r.width() - 1, r.height() - 1);
}

struct Brushes {
    char first;
    Qt::BrushStyle style;
};

constexpr Brushes kBrushStyles[] = {
    { '1', Qt::SolidPattern }, { '0', Qt::NoBrush },
    { '-', Qt::HorPattern }, { '=', Qt::HorPattern }, { '_', Qt::HorPattern },
    { 'I', Qt::VerPattern }, { 'i', Qt::VerPattern }, { 'l', Qt::VerPattern }, { '|', Qt::VerPattern },
    { '\\', Qt::FDiagPattern }, { '/', Qt::BDiagPattern },
    { '+', Qt::CrossPattern }, { 'X', Qt::DiagCrossPattern }, { 'x', Qt::DiagCrossPattern },
};

const std::map<std::string, Qt::PenStyle> kPenStyles = {
    { "-", Qt::DashLine }, { ".", Qt::DotLine }, { "-.", Qt::DashDotLine }, { "-..", Qt::DashDotDotLine },
};

class Drawing {
public:
    Drawing(QImage& target, const std::string& text, const QImage* source)
        : target_(target), source_(source), in_(text)
    {
        in_.operators = std::string(kOperators);
    }

    void run()
    {
        header();
        QPainter painter(&target_);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        p_ = &painter;
        for (;;) {
            const std::string name = in_.GetToken();
            if (name.empty())
                break;
            in_.Expect('(');
            command(name);
            in_.Expect(')');
            in_.Expect(';');
        }
        p_ = nullptr;
    }

private:
    using Handler = void (Drawing::*)();

    int32_t number() { return in_.Hodnota(); }
    void comma() { in_.Expect(','); }
    bool optionalComma()
    {
        if (in_.PeekToken() != ",")
            return false;
        in_.GetToken();
        return true;
    }

    // "#" and hexadecimal digits; the lowest byte is red, then green, blue.
    QColor colour()
    {
        in_.Expect('#');
        const std::string digits = in_.GetToken();
        uint32_t v = 0;
        bool ok = !digits.empty() && digits.size() <= 8;
        for (char c : digits) {
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) {
                ok = false;
                break;
            }
            v = v * 16 + uint32_t(d);
        }
        if (!ok)
            in_.fail("'" + digits + "' is not a valid integer value");
        return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    }

    void header()
    {
        in_.Expect('*');
        const int32_t a = number();
        comma();
        const int32_t b = number();
        std::string t = in_.GetToken();
        if (t == ",") {
            const int32_t c = number();
            comma();
            const int32_t d = number();
            if (!source_)
                in_.fail("No source bitmap");
            newPicture(c, d);
            QPainter painter(&target_);
            painter.drawImage(QPoint(0, 0), *source_, QRect(clampCoord(a), clampCoord(b), target_.width(), target_.height()));
            t = in_.GetToken();
        } else {
            newPicture(a, b);
        }
        in_.Check(t, ';');
    }

    void newPicture(int32_t w, int32_t h)
    {
        if (w < 0 || h < 0 || w > kMaxPictureSide || h > kMaxPictureSide)
            in_.fail("Invalid picture size:" + std::to_string(w) + "," + std::to_string(h));
        target_ = QImage(w, h, QImage::Format_RGB32);
        target_.fill(kWhite);
    }

    void command(const std::string& name)
    {
        static const std::map<std::string, Handler> table = {
            { "moveto", &Drawing::moveTo }, { "lineto", &Drawing::lineTo }, { "polyline", &Drawing::polyline },
            { "box", &Drawing::box }, { "circle", &Drawing::circle }, { "ellipse", &Drawing::ellipse },
            { "outlbox", &Drawing::outlBox }, { "outlcircle", &Drawing::outlCircle },
            { "outlellipse", &Drawing::outlEllipse }, { "fillbox", &Drawing::fillBox },
            { "fillcircle", &Drawing::fillCircle }, { "fillellipse", &Drawing::fillEllipse },
            { "fillarea", &Drawing::fillArea }, { "pen", &Drawing::penCommand }, { "brush", &Drawing::brushCommand },
            { "font", &Drawing::fontCommand }, { "text", &Drawing::textCommand },
        };
        auto it = table.find(name);
        if (it == table.end())
            in_.fail("Unknown graphic command:" + name);
        (this->*(it->second))();
    }

    QPoint point()
    {
        const int32_t x = number();
        comma();
        const int32_t y = number();
        return QPoint(clampCoord(x), clampCoord(y));
    }

    // x, y, w, h as the rectangle with the second corner excluded.
    QRect rect()
    {
        const int32_t x = number();
        comma();
        const int32_t y = number();
        comma();
        const int32_t w = number();
        comma();
        const int32_t h = number();
        return cornerRect(x, y, w, h);
    }

    // cx, cy, r as the box (cx - r, cy - r) to (cx + r, cy + r), widened by grow.
    QRect circleRect(int32_t grow)
    {
        const int32_t cx = number();
        comma();
        const int32_t cy = number();
        comma();
        const int64_t r = int64_t(number()) + grow;
        const int64_t x1 = cx - r, y1 = cy - r, x2 = cx + r, y2 = cy + r;
        const int l = clampCoord(std::min(x1, x2)), t = clampCoord(std::min(y1, y2));
        return QRect(l, t, clampCoord(std::max(x1, x2)) - l, clampCoord(std::max(y1, y2)) - t);
    }

    QPen pen() const
    {
        QPen p(penColour_, penWidth_, penStyle_, Qt::SquareCap, Qt::MiterJoin);
        return p;
    }

    QBrush brush() const { return brushStyle_ == Qt::NoBrush ? QBrush(Qt::NoBrush) : QBrush(brushColour_, brushStyle_); }

    void moveTo() { pos_ = point(); }

    void lineTo()
    {
        const QPoint to = point();
        p_->setPen(pen());
        p_->drawLine(pos_, to);
        pos_ = to;
    }

    void polyline()
    {
        do
            lineTo();
        while (optionalComma());
    }

    enum class Shape { Rect, Ellipse };

    void outline(Shape shape, const QRect& r, bool filled)
    {
        if (r.width() <= 0 || r.height() <= 0)
            return;
        p_->setPen(pen());
        p_->setBrush(filled ? brush() : QBrush(Qt::NoBrush));
        if (shape == Shape::Rect)
            p_->drawRect(outlineRect(r));
        else
            p_->drawEllipse(outlineRect(r));
    }

    void box() { outline(Shape::Rect, rect(), false); }
    void circle() { outline(Shape::Ellipse, circleRect(0), false); }
    void ellipse() { outline(Shape::Ellipse, rect(), false); }
    void outlBox() { outline(Shape::Rect, rect(), true); }
    void outlCircle() { outline(Shape::Ellipse, circleRect(0), true); }
    void outlEllipse() { outline(Shape::Ellipse, rect(), true); }

    void optionalBrushColour()
    {
        if (optionalComma())
            brushColour_ = colour();
    }

    void fillBox()
    {
        const QRect r = rect();
        optionalBrushColour();
        if (!r.isEmpty())
            p_->fillRect(r, brush());
    }

    // Filled with the brush, drawn with an invisible pen: the fill covers the
    // box without its last row and column.
    void filledEllipse(const QRect& r)
    {
        optionalBrushColour();
        if (r.width() <= 0 || r.height() <= 0)
            return;
        p_->setPen(Qt::NoPen);
        p_->setBrush(brush());
        p_->drawEllipse(r.adjusted(0, 0, -1, -1));
    }

    void fillCircle() { filledEllipse(circleRect(1)); }

    void fillEllipse()
    {
        const QRect r = rect();
        filledEllipse(r.adjusted(-1, -1, 1, 1));
    }

    void fillArea()
    {
        const QPoint start = point();
        optionalBrushColour();
        if (brushStyle_ == Qt::NoBrush)
            return;
        p_->end();
        floodFill(start);
        p_->begin(&target_);
        p_->setRenderHint(QPainter::Antialiasing, false);
        p_->setRenderHint(QPainter::TextAntialiasing, false);
    }

    // Fills the area around start bounded by pixels of the brush colour, row
    // by row with an explicit stack.
    void floodFill(QPoint start)
    {
        const int w = target_.width(), h = target_.height();
        if (!QRect(0, 0, w, h).contains(start))
            return;
        const QRgb border = brushColour_.rgb() & kWhite;
        auto isBorder = [&](int x, int y) { return (target_.pixel(x, y) & kWhite) == border; };
        if (isBorder(start.x(), start.y()))
            return;

        std::vector<uint8_t> inside(std::size_t(w) * std::size_t(h), 0);
        auto open = [&](int x, int y) { return !inside[std::size_t(y) * std::size_t(w) + std::size_t(x)] && !isBorder(x, y); };
        std::vector<QPoint> stack { start };
        while (!stack.empty()) {
            const QPoint p = stack.back();
            stack.pop_back();
            const int y = p.y();
            if (!open(p.x(), y))
                continue;
            int left = p.x(), right = p.x();
            while (left > 0 && open(left - 1, y))
                --left;
            while (right + 1 < w && open(right + 1, y))
                ++right;
            for (int x = left; x <= right; ++x)
                inside[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 1;
            for (int ny : { y - 1, y + 1 }) {
                if (ny < 0 || ny >= h)
                    continue;
                bool run = false;
                for (int x = left; x <= right; ++x) {
                    const bool o = open(x, ny);
                    if (o && !run)
                        stack.emplace_back(x, ny);
                    run = o;
                }
            }
        }

        // The brush pattern as it lies over the whole picture; its painted
        // pixels are copied into the area.
        QImage pattern(w, h, QImage::Format_ARGB32);
        pattern.fill(Qt::transparent);
        {
            QPainter pp(&pattern);
            pp.fillRect(pattern.rect(), brush());
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (inside[std::size_t(y) * std::size_t(w) + std::size_t(x)]) {
                    const QRgb c = pattern.pixel(x, y);
                    if (qAlpha(c) != 0)
                        target_.setPixel(x, y, c | 0xFF000000u);
                }
    }

    void penCommand()
    {
        penColour_ = colour();
        penStyle_ = Qt::SolidLine;
        if (!optionalComma())
            return;
        penWidth_ = std::clamp(number(), 0, kMaxPenWidth);
        if (!optionalComma())
            return;
        std::string style;
        while (in_.PeekToken() != ")") {
            const std::string t = in_.GetToken();
            if (t.empty())
                in_.Check(t, ')');
            style += t;
        }
        auto it = kPenStyles.find(style);
        if (it == kPenStyles.end())
            in_.fail("Unknown pen style:" + style);
        penStyle_ = it->second;
    }

    void brushCommand()
    {
        brushColour_ = colour();
        if (!optionalComma())
            return;
        const std::string t = in_.GetToken();
        for (const Brushes& b : kBrushStyles)
            if (!t.empty() && t[0] == b.first) {
                brushStyle_ = b.style;
                return;
            }
        in_.fail("Unknown brush style:" + t);
    }

    void fontCommand()
    {
        std::string name;
        std::string t = in_.GetToken();
        while (t != ":" && t != ",") {
            if (t.empty() || t == ")")
                in_.Check(t, ',');
            name += (name.empty() ? "" : " ") + t;
            t = in_.GetToken();
        }
        if (t == ":") {
            bold_ = italic_ = underline_ = strikeOut_ = false;
            for (t = in_.GetToken(); t != ","; t = in_.GetToken()) {
                if (t.empty() || t == ")")
                    in_.Check(t, ',');
                switch (t[0]) {
                case 'B': case 'b': bold_ = true; break;
                case 'I': case 'i': italic_ = true; break;
                case 'U': case 'u': underline_ = true; break;
                case 'S': case 's': strikeOut_ = true; break;
                default: in_.fail("Unknown font style:" + t);
                }
            }
        }
        fontName_ = name;
        fontHeight_ = number();
        if (optionalComma())
            fontColour_ = colour();
    }

    void textCommand()
    {
        const QPoint at = point();
        comma();
        std::string words;
        while (in_.PeekToken() != ")") {
            const std::string t = in_.GetToken();
            if (t.empty())
                in_.Check(t, ')');
            words += (words.empty() ? "" : " ") + t;
        }
        // Fonts need the window system's font database; without a GUI
        // application (plain command-line tools) text is left out.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return;
        QFont font(toUnicode(fontName_));
        // A negative height gives the character height as the platform does.
        const int64_t height = std::min<int64_t>(fontHeight_ < 0 ? -int64_t(fontHeight_) : fontHeight_, kMaxFontHeight);
        if (height > 0)
            font.setPixelSize(int(height));
        font.setBold(bold_);
        font.setItalic(italic_);
        font.setUnderline(underline_);
        font.setStrikeOut(strikeOut_);
        font.setStyleStrategy(QFont::NoAntialias);
        p_->setFont(font);
        p_->setPen(fontColour_);
        p_->drawText(QPoint(at.x(), at.y() + QFontMetrics(font).ascent()), toUnicode(words));
    }

    QImage& target_;
    const QImage* source_;
    TTokens in_;
    QPainter* p_ = nullptr;

    QColor penColour_ { Qt::black };
    int penWidth_ = 1;
    Qt::PenStyle penStyle_ = Qt::SolidLine;
    QColor brushColour_ { 0xC0, 0xC0, 0xC0 };
    Qt::BrushStyle brushStyle_ = Qt::SolidPattern;
    std::string fontName_ = "Arial";
    int32_t fontHeight_ = 12;
    bool bold_ = false, italic_ = false, underline_ = false, strikeOut_ = false;
    QColor fontColour_ { Qt::black };
    QPoint pos_ { 0, 0 };
};

} // namespace

void TSymbolDrawing::draw(QImage& target, const std::string& text, const QImage* source)
{
    Drawing(target, text, source).run();
}

} // namespace qx
