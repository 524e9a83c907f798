#include "TSheetView.h"

#include "TProjekt.h"
#include "TSchema.h"

#include <QPainter>

namespace qx {

TSheetView::TSheetView(TProjekt& project, TSchema& sheet, QWidget* parent)
    : QWidget(parent), project_(project), sheet_(&sheet)
{
    setAutoFillBackground(false);
    PageChanged();
}

bool TSheetView::Alive() const { return project_.SheetIndex(sheet_) >= 0; }

void TSheetView::PageChanged()
{
    const TPageSetup& page = project_.page;
    setFixedSize(page.width + 2 * kBorder, page.height + 2 * kBorder);
}

void TSheetView::paintEvent(QPaintEvent*)
{
    ++paints_;
    const TPageSetup& page = project_.page;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xA0, 0xA0, 0xA0));
    const QRect paper(kBorder, kBorder, page.width, page.height);
    painter.fillRect(paper, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(paper.adjusted(0, 0, -1, -1));
    if (page.grid) {
        painter.setPen(QColor(0x80, 0x80, 0x80));
        for (int y = 8; y < page.height; y += 8)
            for (int x = 8; x < page.width; x += 8)
                painter.drawPoint(kBorder + x, kBorder + y);
    }
    if (!Alive())
        return;
    // The sheet's objects: the sheet painter draws *sheet_ here, translated
    // by (kBorder, kBorder), once it is part of the program.
}

} // namespace qx
