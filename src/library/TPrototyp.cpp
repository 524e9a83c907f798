#include "TPrototyp.h"

#include "Cp1250.h"
#include "TSymbolDrawing.h"
#include "TWarningSink.h"

#include <utility>

namespace qx {

namespace {

constexpr QRgb kWhite = 0xFFFFFF;
constexpr int32_t kGrid = 8;
constexpr std::string_view kBadPosition = "Chybná poloha "_w;
constexpr std::string_view kLoadFailed = "Chyba při nahrávání "_w;

bool marked(const QImage& image, int x, int y)
{
    return (image.pixel(x, y) & kWhite) != kWhite;
}

// Rows first..last of column x: the middle (a + b) / 2 of every run of
// marked rows a..b-1; a run still open after the last row ends at last + 1.
std::vector<int32_t> runs(const QImage& image, int x, int first, int last)
{
    std::vector<int32_t> middles;
    int start = -1;
    for (int y = first; y <= last; ++y) {
        if (marked(image, x, y)) {
            if (start < 0)
                start = y;
        } else if (start >= 0) {
            middles.push_back((start + y) / 2);
            start = -1;
        }
    }
    if (start >= 0)
        middles.push_back((start + last + 1) / 2);
    return middles;
}

int32_t gridRest(int32_t v)
{
    int32_t r = v % kGrid;
    return r < 0 ? r + kGrid : r;
}

} // namespace

TPrototyp::TPrototyp(std::string g, std::string n) : name(std::move(n)), group(std::move(g)), hint(name) {}

void TPrototyp::loadSymbol(const std::string& source, const std::filesystem::path& baseDir, TWarningSink* warnings)
{
    symbolError.clear();
    pins.clear();
    symbolName.clear();
    if (!source.empty() && source[0] == '*') {
        TSymbolDrawing::draw(symbol, source, nullptr);
    } else {
        std::filesystem::path path = textPath(source);
        if (path.is_relative() && !baseDir.empty())
            path = baseDir / path;
        QImage loaded;
        if (!loaded.load(QString::fromStdU16String(path.u16string()))) {
            symbolError = std::string(kLoadFailed) + source;
            return;
        }
        symbol = loaded.convertToFormat(QImage::Format_RGB32);
    }
    symbolName = source;
    findPins(warnings);
}

void TPrototyp::findPins(TWarningSink* warnings)
{
    pins.clear();
    inputs = outputs = params = 0;
    const int w = symbol.width(), h = symbol.height();
    if (w <= 0 || h <= 0)
        return;
    const std::vector<int32_t> in = runs(symbol, 0, 1, h - 2);
    const std::vector<int32_t> out = runs(symbol, w - 1, 1, h - 3);
    for (int32_t y : in)
        pins.emplace_back(0, y);
    for (int32_t y : out)
        pins.emplace_back(w, y);
    inputs = int32_t(in.size());
    outputs = int32_t(out.size());
    if (pins.empty())
        return;

    const int32_t reference = pins.front().y();
    const int32_t dX = in.empty() ? 0 : gridRest(w);
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const bool isInput = int32_t(i) < inputs;
        const int32_t dY = gridRest(pins[i].y() - reference);
        if (dY == 0 && (isInput || dX == 0))
            continue;
        if (!warnings)
            continue;
        std::string text = std::string(kBadPosition) + std::to_string(i + 1) + ".pinu v souboru " + symbolName;
        if (isInput)
            text += " (dY=" + std::to_string(dY) + ")!";
        else
            text += " (dX=" + std::to_string(dX) + ",dY=" + std::to_string(dY) + ")!";
        warnings->warning(text);
    }
}

bool TPrototyp::answersTo(const std::string& text) const
{
    return qx::answersTo(name, aliases, text);
}

int32_t TPrototyp::itemIndex(const std::string& text) const
{
    for (std::size_t i = items.size(); i-- > 0;)
        if (items[i].answersTo(text))
            return int32_t(i);
    return -1;
}

std::string TPrototyp::helpKeyword() const
{
    std::string key = name;
    for (char& c : key) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            c = '_';
    }
    return key;
}

} // namespace qx
