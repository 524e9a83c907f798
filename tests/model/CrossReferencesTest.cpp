// The cross-reference rows of the workspace's demo project, before and
// after compilation.

#include "Cp1250.h"
#include "TCompilation.h"
#include "TCrossReferences.h"
#include "TGrafPrvek.h"
#include "TImages.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TOdkaz.h"
#include "TProjekt.h"
#include "TSchema.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace qx;

namespace {

std::string rowText(const TCrossRow& r)
{
    return r.name + " | " + r.kindText + " | " + r.sheetName + " " + std::to_string(r.x) + "," + std::to_string(r.y)
        + " | " + r.alias + " | " + r.addressText;
}

} // namespace

// Every link name with its definition, sources and contributions, each with
// sheet, position and, once compiled, the address; then where each module
// type is placed. A name without definition gets an unbound row.
TEST(CrossReferences, DemoProject)
{
    const auto workspace = std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace";
    TLibrary library;
    ASSERT_EQ(loadLibrary(library, workspace), "");
    QTemporaryDir dir;
    TProjekt project(&library);
    project.startDir = dir.path().toStdString();
    ASSERT_EQ(project.Open(pathText(workspace / "demo.qpr")), "");
    TCrossReferences refs(project);
    refs.Refresh();
    ASSERT_EQ(refs.rows.size(), 37u);
    EXPECT_EQ(toUtf8(rowText(refs.rows[3])), "cerpadlo | definice | Řízení 628,105 |  | ") << "no address before compiling";

    TImages images;
    TCompilation compilation(project, images);
    ASSERT_EQ(compilation.Compile(), "");
    refs.Refresh();
    const char* const links[] = {
        "auto | definice | Řízení 268,25 |  | 0x061A.4",
        "auto | zdroj | Řízení 130,121 |  | 0x061A.4",
        "auto | zdroj | Řízení 130,201 |  | 0x061A.4",
        "cerpadlo | definice | Řízení 628,105 |  | 0x061B.1",
        "cerpadlo | zdroj | Nádrž -18,41 |  | 0x061B.1",
        "cerpadlo | zdroj | Řízení 582,25 |  | 0x061B.1",
        "cerpadlo | zdroj | Řízení 582,105 |  | 0x061B.1",
        "hladina | definice | Nádrž 508,33 |  | 0x060A",
        "hladina | zdroj | Nádrž 109,41 |  | 0x060A",
        "hladina | zdroj | Řízení -27,105 |  | 0x060A",
        "hladina | zdroj | Řízení -27,153 |  | 0x060A",
        "hladina | zdroj | Řízení 829,201 |  | 0x060A",
        "start | definice | Řízení 132,25 |  | 0x061A.0",
        "start | zdroj | Řízení 123,25 |  | 0x061A.0",
        "starty | definice | Řízení 868,121 |  | 0x0618",
        "stop | definice | Řízení 132,57 |  | 0x061A.1",
        "stop | zdroj | Řízení 130,41 |  | 0x061A.1",
        "stop | zdroj | Řízení 730,121 |  | 0x061A.1",
    };
    for (std::size_t i = 0; i < std::size(links); ++i) {
        EXPECT_EQ(toUtf8(rowText(refs.rows[i])), links[i]) << i;
        EXPECT_EQ(refs.rows[i].Object(), refs.rows[i].link);
    }
    // Module types in name order, each where it is placed.
    const char* const modules[] = {
        "ADD16 | modul | Nádrž 200,40 |  | ", "AND2 | modul | Řízení 200,104 |  | ",
        "AO | modul | Řízení 920,200 |  | ",   "CTU | modul | Řízení 800,104 |  | ",
        "DI | modul | Řízení 64,24 |  | ",     "DI | modul | Řízení 64,56 |  | ",
    };
    for (std::size_t i = 0; i < std::size(modules); ++i)
        EXPECT_EQ(toUtf8(rowText(refs.rows[std::size(links) + i])), modules[i]);
    EXPECT_EQ(refs.rows.back().name, "TON");
    EXPECT_EQ(refs.rows.back().Object(), refs.rows.back().element);

    // The filter: name, alias or sheet, letter case ignored.
    EXPECT_EQ(refs.Filter("HLAD").size(), 5u);
    EXPECT_EQ(refs.Filter("nÁdrŽ"_w).size(), 7u);
    EXPECT_EQ(refs.Filter("").size(), refs.rows.size());

    // A source without definition and a contribution: an unbound row.
    TSchema& sheet = *project.sheets[0];
    sheet.AddLink(600, 600, "porucha", true);
    sheet.AddLink(600, 640, "|porucha", false);
    refs.Refresh();
    std::vector<std::string> found;
    for (const TCrossRow* row : refs.Filter("porucha"))
        found.push_back(toUtf8(row->kindText + " " + row->sheetName));
    EXPECT_EQ(found, (std::vector<std::string> { "nedefinován ", "zdroj Nádrž", "příspěvek | Nádrž" }));
}
