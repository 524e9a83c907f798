#include "BlockSymbol.h"

#include "Cp1250.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace qx {

namespace {

// Sizes in pixels: the pins lie 8 pixels apart, and so do their texts.
QFont blockFont(int pixelSize, bool bold)
{
    const QString title = QString::fromLatin1(kBlockTitleFont.data(), qsizetype(kBlockTitleFont.size()));
    const QString fallback = QString::fromLatin1(kBlockFallbackFont.data(), qsizetype(kBlockFallbackFont.size()));
    QFont font(QFontDatabase::hasFamily(title) ? title : fallback);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QString pinText(const std::string& alias) { return toUnicode(alias.substr(0, 5)); }

} // namespace

QImage drawBlockSymbol(const std::string& title, const std::vector<std::string>& inputs,
                       const std::vector<std::string>& outputs)
{
    const QFont titleFont = blockFont(10, true);
    const QString titleText = toUnicode(title);
    const int textWidth = QFontMetrics(titleFont).horizontalAdvance(titleText);
    const int w = std::max(64, (textWidth + 31) / 8 * 8);
    const int h = 8 * int(std::max(inputs.size(), outputs.size())) + 24;

    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::yellow);
        p.drawRect(QRect(QPoint(9, 5), QPoint(w - 8, h - 4)));
        p.setFont(titleFont);
        p.drawText(QRect(0, 6, w, h - 6), Qt::AlignHCenter | Qt::AlignTop, titleText);

        p.setPen(QPen(Qt::black, 1));
        const QFont pinFont = blockFont(8, false);
        p.setFont(pinFont);
        const QFontMetrics metrics(pinFont);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const int y = 18 + 8 * int(i);
            p.drawLine(0, y, 8, y);
            p.drawText(QRect(10, 14 + 8 * int(i), w, 12), Qt::AlignLeft | Qt::AlignTop, pinText(inputs[i]));
        }
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const int y = 18 + 8 * int(i);
            p.drawLine(w - 8, y, w, y);
            const QString text = pinText(outputs[i]);
            const int right = w - 11;
            p.drawText(QRect(0, 14 + 8 * int(i), right, 12), Qt::AlignRight | Qt::AlignTop, text);
        }
    }
    // Only white, black, yellow and the text: a small palette keeps them exact.
    QList<QRgb> palette { qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 0) };
    QImage symbol = canvas.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither | Qt::AvoidDither);
    // A full table: the BMP writer stores a table of 16 or fewer colours
    // with 4 bits per pixel.
    palette.resize(256, qRgb(255, 255, 255));
    symbol.setColorTable(palette);
    return symbol;
}

} // namespace qx
