#include "Cp1250.h"
#include "TLibrary.h"
#include "TPrototyp.h"
#include "TWarningSink.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qx;

namespace {

// A white symbol w by h with the given rows of the left and right columns marked.
QImage symbolWith(int w, int h, std::initializer_list<std::pair<int, int>> leftRuns,
                  std::initializer_list<std::pair<int, int>> rightRuns)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(0xFFFFFF);
    for (auto [a, b] : leftRuns)
        for (int y = a; y <= b; ++y)
            image.setPixel(0, y, 0);
    for (auto [a, b] : rightRuns)
        for (int y = a; y <= b; ++y)
            image.setPixel(w - 1, y, 0);
    return image;
}

std::vector<QPoint> pinsOf(TPrototyp& p, const QImage& image, TWarningList& warnings)
{
    p.symbol = image;
    p.symbolName = "sym.bmp";
    p.findPins(&warnings);
    return p.pins;
}

} // namespace

TEST(PinDetection, RunsGiveMiddlesAndOffGridPinsWarn)
{
    TPrototyp p("G", "M");
    TWarningList warnings;
    EXPECT_EQ(pinsOf(p, symbolWith(32, 24, { { 3, 5 }, { 11, 13 } }, {}), warnings),
              (std::vector<QPoint> { { 0, 4 }, { 0, 12 } }));
    EXPECT_TRUE(warnings.texts.empty());

    pinsOf(p, symbolWith(32, 24, { { 3, 5 }, { 11, 13 }, { 16, 17 } }, {}), warnings);
    EXPECT_EQ(p.pins.back(), QPoint(0, 17));
    EXPECT_EQ(p.inputs, 3);
    EXPECT_EQ(warnings.texts, std::vector<std::string> { std::string("Chybná poloha 3.pinu v souboru sym.bmp (dY=5)!"_w) });
}

TEST(PinDetection, OutputsOfASymbolWithInputsCheckTheWidth)
{
    TPrototyp p("G", "M");
    TWarningList warnings;
    pinsOf(p, symbolWith(36, 24, { { 3, 5 } }, { { 3, 5 }, { 11, 13 } }), warnings);
    EXPECT_EQ(p.pins, (std::vector<QPoint> { { 0, 4 }, { 36, 4 }, { 36, 12 } }));
    EXPECT_EQ(p.inputs, 1);
    EXPECT_EQ(p.outputs, 2);
    EXPECT_EQ(warnings.texts, (std::vector<std::string> {
                                  std::string("Chybná poloha 2.pinu v souboru sym.bmp (dX=4,dY=0)!"_w),
                                  std::string("Chybná poloha 3.pinu v souboru sym.bmp (dX=4,dY=0)!"_w) }));

    // Without inputs the width does not matter and the first output is the reference.
    warnings.texts.clear();
    pinsOf(p, symbolWith(36, 24, {}, { { 3, 5 }, { 11, 13 } }), warnings);
    EXPECT_EQ(p.outputs, 2);
    EXPECT_TRUE(warnings.texts.empty());
}

TEST(PinDetection, ScanRangesSkipTheEdgeRows)
{
    TPrototyp p("G", "M");
    TWarningList warnings;
    // Left column: rows 1 .. h-2; right column: rows 1 .. h-3.
    pinsOf(p, symbolWith(16, 10, { { 0, 0 }, { 9, 9 } }, { { 8, 9 } }), warnings);
    EXPECT_TRUE(p.pins.empty());
    pinsOf(p, symbolWith(16, 10, { { 8, 9 } }, { { 7, 9 } }), warnings);
    EXPECT_EQ(p.pins, (std::vector<QPoint> { { 0, 8 }, { 16, 7 } }));
}

TEST(PinDetection, OutlboxSymbolFindsOnePinEachSide)
{
    TPrototyp p("G", "M");
    TWarningList warnings;
    p.loadSymbol("*40,32; outlbox(0,0,40,32);", {}, &warnings);
    EXPECT_EQ(p.symbolName, "*40,32; outlbox(0,0,40,32);");
    EXPECT_EQ(p.pins, (std::vector<QPoint> { { 0, 16 }, { 40, 15 } }));
    EXPECT_EQ(warnings.texts, std::vector<std::string> {
                                  std::string("Chybná poloha 2.pinu v souboru *40,32; outlbox(0,0,40,32); (dX=0,dY=7)!"_w) });
}

TEST(Prototyp, SymbolFromBitmapFileOrError)
{
    QTemporaryDir dir;
    symbolWith(16, 16, { { 7, 8 } }, { { 7, 8 } }).save(dir.filePath("and.bmp"), "BMP");
    TPrototyp p("G", "M");
    TWarningList warnings;
    p.loadSymbol("and.bmp", dir.path().toStdString(), &warnings);
    EXPECT_EQ(p.symbolName, "and.bmp");
    EXPECT_TRUE(p.symbolError.empty());
    EXPECT_EQ(p.pins, (std::vector<QPoint> { { 0, 8 }, { 16, 8 } }));

    p.loadSymbol("missing.bmp", dir.path().toStdString(), &warnings);
    EXPECT_EQ(p.symbolName, "");
    EXPECT_EQ(p.symbolError, std::string("Chyba při nahrávání missing.bmp"_w));
    EXPECT_TRUE(p.pins.empty());
}

TEST(PrototypItem, DefaultLimits)
{
    struct Case {
        int32_t size, format, low, high;
    } cases[] = {
        { 1, 10, 0, 1 },
        { 8, -10, -128, 127 },
        { 8, 16, 0, 255 },
        { 16, -16, -32768, 32767 },
        { 32, 10, 0, int32_t(0xFFFFFFFF) },
        { 32, -10, INT32_MIN, INT32_MAX },
        { 32, 1000, 0, int32_t(0xFFFFFFFF) },
        { 0, 10, 0, 0 },
    };
    for (const Case& c : cases) {
        TPrototypItem item("x", c.size, c.format);
        EXPECT_EQ(item.low, c.low) << c.size << " " << c.format;
        EXPECT_EQ(item.high, c.high) << c.size << " " << c.format;
    }
}

TEST(Prototyp, ItemIndexSearchesNamesAndAliasesFromTheLast)
{
    TPrototyp p("G", "M");
    p.items.emplace_back("a", 1, 10);
    p.items.emplace_back("b", 1, 10);
    p.items.back().aliases.push_back({ "a", "" });
    p.items.emplace_back("c", 1, 10);
    EXPECT_EQ(p.itemIndex("a"), 1);
    EXPECT_EQ(p.itemIndex("c"), 2);
    EXPECT_EQ(p.itemIndex("C"), -1);
}

TEST(Library, FindByNameOrAliasFromTheLast)
{
    TLibrary lib;
    auto add = [&](const char* name, std::vector<TAlias> aliases = {}) {
        auto p = std::make_unique<TPrototyp>("G", name);
        p->aliases = std::move(aliases);
        return lib.add(std::move(p));
    };
    TPrototyp* andP = add("AND", { { "AND2", "" }, { "A3", "n=3" } });
    TPrototyp* other = add("OR", { { "A3", "" } });
    EXPECT_EQ(lib.find("AND2"), andP);
    EXPECT_EQ(lib.find("A3"), other);
    EXPECT_EQ(lib.indexOf("AND"), 0);
    EXPECT_EQ(lib.indexOf("and"), -1);
    EXPECT_EQ(lib.find("nope"), nullptr);

    lib.group("G").modules = { andP, other };
    lib.remove(other);
    EXPECT_EQ(lib.find("A3"), andP);
    EXPECT_EQ(lib.groups().front().modules, std::vector<TPrototyp*> { andP });
}

TEST(Library, SortsByNameCaseSensitive)
{
    TLibrary lib;
    for (const char* n : { "XOR", "and", "AND", "Čítač", "Cas", "Dělič" })
        lib.add(std::make_unique<TPrototyp>("G", fromUtf8(n)));
    lib.sortByName();
    std::vector<std::string> names;
    for (const auto& p : lib.prototypes())
        names.push_back(toUtf8(p->name));
    EXPECT_EQ(names, (std::vector<std::string> { "and", "AND", "Cas", "Čítač", "Dělič", "XOR" }));
}
