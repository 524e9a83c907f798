#include "TSymbolDrawing.h"

#include "Error.h"

namespace qx {

void TSymbolDrawing::draw(QImage&, const std::string&, const QImage*)
{
    throw Error("Drawing commands are not available yet");
}

} // namespace qx
