// The model on the modules of the standard library in workspace/.

#include "ModelFixture.h"
#include "TLibReader.h"

using namespace qx;
using namespace qx::test;

namespace {

class StandardLibrary : public ModelTest {
protected:
    StandardLibrary() { loaded = loadLibrary(library, std::filesystem::path(QUORIX_SOURCE_DIR) / "workspace"); }
    std::string loaded;
};

} // namespace

TEST_F(StandardLibrary, EveryModuleCanBePlacedAndDeclared)
{
    ASSERT_EQ(loaded, "");
    ASSERT_FALSE(library.empty());
    int32_t y = 0;
    for (const auto& proto : library.prototypes()) {
        TGrafPrvek* element = sheet->AddElement(*proto, 0, y);
        y += 64;
        EXPECT_EQ(int32_t(element->pins.size()), proto->inputs + proto->outputs) << proto->name;
        for (const auto& pin : element->pins) {
            EXPECT_EQ(pin->AnchorX() % 8, 0) << proto->name; // the first pin snaps; the rest follow the grid
            EXPECT_EQ(pin->AnchorY() % 8, 0) << proto->name;
        }
        for (const auto& item : element->items)
            EXPECT_NO_THROW(item->DeclarationText()) << proto->name << "." << item->Name();
    }
    while (!sheet->elements.empty())
        sheet->Delete(sheet->elements.back().get());
    EXPECT_TRUE(sheet->wires.empty());
    EXPECT_TRUE(sheet->all.empty());
}

TEST_F(StandardLibrary, AnAdderFedThroughALink)
{
    ASSERT_EQ(loaded, "");
    TGrafPrvek* k1 = sheet->AddElement("CONST16", 0, 0);
    TGrafPrvek* k2 = sheet->AddElement("CONST16", 0, 64);
    TGrafPrvek* adder = sheet->AddElement("ADD", 200, 0); // by the module's alias
    ASSERT_EQ(adder->Name(), "ADD16");
    k1->FindItem("K")->SetValueText("-1200");
    k2->FindItem("K")->SetValueText("40000");
    EXPECT_EQ(k2->FindItem("K")->CurrentValue(), 30000);
    EXPECT_FALSE(events.messages.empty());

    TOdkaz* definition = sheet->AddLink(120, 8, "offset", false);
    TOdkaz* use = sheet->AddLink(160, 8, "offset", true);
    connect(*pin(k1, "Q"), definition);
    connect(*pin(adder, "A"), use);
    connect(*pin(adder, "B"), pin(k2, "Q"));

    TItem& a = *adder->FindItem("A");
    TItem& b = *adder->FindItem("B");
    EXPECT_EQ(use->target, definition);
    EXPECT_EQ(use->SignalSize(), 16);
    EXPECT_EQ(a.ReferenceName(), "offset");
    EXPECT_EQ(b.ReferenceName(), ".Q_0_1");
    EXPECT_EQ(a.DeclarationText(), "short offset#;");
    EXPECT_FALSE(a.IsConst());
    EXPECT_TRUE(k1->FindItem("K")->IsConst());
}
