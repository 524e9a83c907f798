#pragma once
// Pictures drawn from drawing-command texts ("*" header, then commands such
// as moveto, lineto, box, outlbox, fillarea, pen, brush, font, text). White
// (0xFFFFFF) is the transparent colour of the pictures.

#include <QImage>

#include <string>

namespace qx {

class TSymbolDrawing {
public:
    // Parses the text and draws into target, which the header resizes. A
    // header with a source area needs source (the module's symbol for state
    // pictures). Raises an Error with the reader's message on a bad text; the
    // target is then left partly drawn.
    static void draw(QImage& target, const std::string& text, const QImage* source = nullptr);
};

} // namespace qx
