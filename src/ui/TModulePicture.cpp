/*
 * Shows one module prototype as a label: its symbol with white made transparent, or its name as
 * text when there is no symbol, with its hint as tooltip. A left press records the point, and a
 * move past the platform drag distance starts a copy drag carrying MimeData built from the
 * prototype's name.
 */
#include "TModulePicture.h"

#include "Cp1250.h"
#include "TPrototyp.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace qx {

namespace {

// The symbol with its white made transparent, as it sits on a sheet.
QPixmap symbolPixmap(const TPrototyp& prototype)
{
    if (prototype.symbol.isNull())
        return {};
    // ARGB32 gives one 32-bit QRgb per pixel, so scan lines can be written directly.
    QImage image = prototype.symbol.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Only the colour bits are compared, so any pure-white pixel becomes fully transparent
        // (0), whatever its alpha.
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                line[x] = 0;
    }
    return QPixmap::fromImage(image);
}

} // namespace

TModulePicture::TModulePicture(const TPrototyp& prototype, QWidget* parent) : QLabel(parent), prototype_(prototype)
{
    const QPixmap pixmap = symbolPixmap(prototype);
    if (pixmap.isNull())
        setText(toUnicode(prototype.name));
    else
        setPixmap(pixmap);
    setToolTip(toUnicode(prototype.hint));
    // Sizes the label to its picture or text; the library window's flow layout reads this size.
    adjustSize();
    setCursor(Qt::OpenHandCursor);
}

QMimeData* TModulePicture::MimeData(const TPrototyp& prototype)
{
    auto* data = new QMimeData;
    // Raw name bytes under the private type, and a Unicode text copy for other drop targets.
    data->setData(kMimeType, QByteArray::fromStdString(prototype.name));
    data->setText(toUnicode(prototype.name));
    return data;
}

void TModulePicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressed_ = event->position().toPoint();
    QLabel::mousePressEvent(event);
}

void TModulePicture::mouseMoveEvent(QMouseEvent* event)
{
    // A drag needs the left button held and a move of at least startDragDistance from the press
    // point.
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(MimeData(prototype_));
    if (pixmap().isNull() == false) {
        drag->setPixmap(pixmap());
        drag->setHotSpot(QPoint(pixmap().width() / 2, pixmap().height() / 2));
    }
    drag->exec(Qt::CopyAction);
}

} // namespace qx
