#pragma once
// Draws one sheet: the page border, the title block, the grid, and every
// object (element symbols with their state pictures and labels, wires,
// junction points and pins, links, comments, selection frames). The same
// code serves the screen at any zoom, images and the printer: everything is
// drawn in sheet pixels through the QPainter's transform (TPaintOptions).
//
// Painting reads a const model and changes nothing; it shows no message.
// A value that cannot be read is drawn as "?".

#include "TPaintOptions.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <string>
#include <unordered_map>

class QPainter;

namespace qx {

class TBod;
class TGrafPrvek;
class TKoment;
class TOdkaz;
class TPin;
class TProjekt;
class TSchema;

class TSheetPainter {
public:
    // The selection colour (navy) and the silver of printed link texts.
    static const QColor kSelection;
    static const QColor kPrintedLink;
    // The colour of a stale value's text, and the opacity of its pictures.
    static const QColor kStale;
    static constexpr double kStaleOpacity = 0.35;
    // The marker of a value that cannot be read.
    static constexpr std::string_view kUnreadable = "?";

    // The font of links, comments and element labels; the project's text
    // measurer must measure with it (TFontMeasurer).
    static QFont SheetFont();
    // The title block's captions (8 point) and values (12 point).
    static QFont CaptionFont();
    static QFont ValueFont();

    // The page of every sheet of the project (W x H).
    static QSize PageSize(const TProjekt& project);
    // The page united with the boxes of every object of the sheet (labels
    // included): what a view scrolls over and what printing fits onto paper.
    static QRect Extent(const TSchema& sheet);
    // Where a logo picture of that size goes: into the 100 x 60 field that
    // starts 401 left of the page's right edge and 61 above its bottom,
    // stretched as far as its proportions allow; empty for an empty picture.
    static QRectF LogoRect(QSize page, QSize picture);

    // Draws the sheet. The painter's state is saved and restored; the
    // background is not filled (the caller clears the area).
    void Paint(QPainter& painter, const TSchema& sheet, const TPaintOptions& options);

    // The text a link shows: " " + label + " " with names (and in print),
    // else its formatted value, "?" when that cannot be read.
    static std::string LinkText(const TOdkaz& link, bool showValues);
    // The box a link is drawn in for that text: a source link keeps its
    // anchor (grows to the left), a target link grows to the right.
    static QRect LinkBox(const TOdkaz& link, const std::string& text);

private:
    void paintPage(QPainter& p, const TSchema& sheet, const TPaintOptions& o);
    void paintGrid(QPainter& p, const TSchema& sheet, const TPaintOptions& o);
    void paintElement(QPainter& p, const TGrafPrvek& element, const TPaintOptions& o);
    void paintWireDetail(QPainter& p, const TBod& wire, const TPaintOptions& o);
    void paintLink(QPainter& p, const TOdkaz& link, const TPaintOptions& o);
    void paintComment(QPainter& p, const TKoment& comment, const TPaintOptions& o);
    // The picture with white made transparent, converted once per picture.
    const QImage& transparent(const QImage& picture);

    std::unordered_map<qint64, QImage> transparent_;
};

} // namespace qx
