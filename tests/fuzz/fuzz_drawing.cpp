// Drawing-command texts: any text draws or raises an Error.

#include "FuzzGui.h"

#include "Error.h"
#include "TSymbolDrawing.h"

#include <QImage>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureGuiApplication();
    static const QImage source = [] {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(0xFFFFFF);
        for (int i = 0; i < 64; ++i)
            image.setPixel(i, i, 0);
        return image;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    QImage target;
    try {
        qx::TSymbolDrawing::draw(target, text, size % 2 ? &source : nullptr);
    } catch (const qx::Error&) {
    }
    return 0;
}
