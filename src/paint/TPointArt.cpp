/*
 * Paints the named marker pictures once, on the first lookup, and hands out references to them for
 * the rest of the run. Each table entry pairs a name and a square size with a drawing routine.
 * render runs that routine into a transparent image, and picture finds an entry by name with a
 * linear search.
 */
#include "TPointArt.h"

#include <QPainter>

#include <array>
#include <functional>

namespace qx {

namespace {

// One picture: the name it is looked up by, its square side in pixels, and the code that paints
// it.
struct Art {
    std::string_view name;
    int size;
    std::function<void(QPainter&)> draw;
};

const QColor kWire(0, 0, 0);
const QColor kOne(220, 0, 0);
const QColor kZero(0, 110, 0);
const QColor kLong(0, 0, 160);
const QColor kFloat(150, 0, 150);
const QColor kOpen(200, 0, 0);
const QColor kWaiting(230, 150, 0);
const QColor kReached(230, 0, 0);

QImage render(const Art& art)
{
    QImage image(art.size, art.size, QImage::Format_ARGB32_Premultiplied);
    // The image starts fully transparent, so pixels left undrawn show the sheet beneath.
    image.fill(Qt::transparent);
    QPainter p(&image);
    art.draw(p);
    return image;
}

const std::array<Art, 10> kArt = { {
    // An open end: a hollow square, so that a loose wire is seen at once.
    { "BODE", 5, [](QPainter& p) { p.setPen(kOpen); p.drawRect(0, 0, 4, 4); } },
    // A bend: only a dot where the wire turns.
    { "BOD0", 5, [](QPainter& p) { p.fillRect(2, 2, 1, 1, kWire); } },
    // A branch: a solid blob.
    { "BOD1", 5, [](QPainter& p) { p.fillRect(1, 0, 3, 5, kWire); p.fillRect(0, 1, 5, 3, kWire); } },
    { "PIN0", 5, [](QPainter& p) { p.setPen(kZero); p.drawRect(0, 0, 4, 4); } },
    { "PIN1", 5, [](QPainter& p) { p.fillRect(0, 0, 5, 5, kOne); } },
    { "PINL", 5, [](QPainter& p) { p.fillRect(0, 0, 5, 5, kLong); p.fillRect(1, 1, 3, 3, Qt::white); p.fillRect(2, 2, 1, 1, kLong); } },
    { "PINF", 5, [](QPainter& p) { p.fillRect(0, 0, 5, 5, kFloat); p.fillRect(1, 1, 3, 3, Qt::white); } },
    { "PINX", 5, [](QPainter& p) { p.setPen(kOne); p.drawLine(0, 0, 4, 4); p.drawLine(0, 4, 4, 0); } },
    { "PINBRKW", 9, [](QPainter& p) { p.setPen(kWaiting); p.drawRect(0, 0, 8, 8); p.drawRect(1, 1, 6, 6); } },
    { "PINBRKA", 9, [](QPainter& p) { p.setPen(kReached); p.drawRect(0, 0, 8, 8); p.drawRect(1, 1, 6, 6); p.fillRect(3, 3, 3, 3, kReached); } },
} };

} // namespace

const QImage& TPointArt::picture(std::string_view name)
{
    // This is a function-local static, so every picture is rendered once, on the first call, and
    // the returned references stay valid for the run.
    static const std::array<QImage, kArt.size()> pictures = [] {
        std::array<QImage, kArt.size()> rendered;
        for (std::size_t i = 0; i < kArt.size(); ++i)
            rendered[i] = render(kArt[i]);
        return rendered;
    }();
    static const QImage none;
    // Index i in the rendered array matches entry i of the table; a name that matches no entry
    // returns the null image.
    for (std::size_t i = 0; i < kArt.size(); ++i)
        if (kArt[i].name == name)
            return pictures[i];
    return none;
}

} // namespace qx
