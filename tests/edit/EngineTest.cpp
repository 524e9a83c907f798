// The engine's answers to a view beyond the project text: cursors, hints,
// rubber band and move outlines, editor requests, online clicks, state
// pictures, the properties model and the history's saved state.

#include "EditFixture.h"

#include "TBreakpoint.h"
#include "TElementProperties.h"
#include "TItem.h"
#include "TKoment.h"
#include "TPin.h"

namespace qx::test {
namespace {

TMouseEvent at(int32_t x, int32_t y, TModifiers m = {}, TMouseButton b = TMouseButton::Left)
{
    return { x, y, b, m };
}

class Engine : public EditTest {
protected:
    void SetUp() override { open(readData("base.qpr")); }
    TGrafPrvek& element(int sheet, int32_t x, int32_t y)
    {
        run("sheet " + std::to_string(sheet));
        TGrafPrvek* e = editor->ElementAt(x, y);
        if (!e)
            throw std::runtime_error("no element");
        return *e;
    }
};

TEST_F(Engine, CursorAndHintFollowTheMouse)
{
    // Over a pin: a cross and the item's value.
    editor->Move(at(80, 96));
    EXPECT_EQ(editor->View().cursor, TCursorKind::Cross);
    EXPECT_EQ(editor->View().hint, "0");
    // Over the bend: a cross only with Alt alone.
    editor->Move(at(200, 104));
    EXPECT_EQ(editor->View().cursor, TCursorKind::Arrow);
    editor->Move(at(200, 104, { false, true, false }));
    EXPECT_EQ(editor->View().cursor, TCursorKind::Cross);
    editor->Move(at(200, 104, { true, true, false }));
    EXPECT_EQ(editor->View().cursor, TCursorKind::Arrow);

    // Drawing from input B of the first gate: the rubber wire follows; its own
    // gate's output accepts, the other input refuses.
    editor->Press(at(80, 112));
    editor->Release(at(80, 112));
    editor->Move(at(128, 104));
    EXPECT_TRUE(editor->View().rubberWire);
    EXPECT_EQ(editor->View().wireFromX, 80);
    EXPECT_EQ(editor->View().wireToX, 128);
    EXPECT_EQ(editor->View().cursor, TCursorKind::Cross);
    editor->Move(at(80, 96));
    EXPECT_EQ(editor->View().cursor, TCursorKind::NotAllowed);
    // A refused end leaves the cursor "not allowed" and the wire going on.
    editor->Press(at(80, 96));
    EXPECT_EQ(editor->View().cursor, TCursorKind::NotAllowed);
    EXPECT_NE(project->current->wiring, nullptr);
}

TEST_F(Engine, BandAndMoveAreShownAsData)
{
    editor->Press(at(300, 60));
    editor->Move(at(250, 130));
    ASSERT_TRUE(editor->View().band);
    EXPECT_EQ(*editor->View().band, (TEditRect { 250, 60, 50, 70 }));
    editor->Release(at(250, 130));
    EXPECT_FALSE(editor->View().band);
    ASSERT_EQ(project->current->selection.size(), 1u); // the second gate's left edge lies inside

    editor->Press(at(300, 100));
    EXPECT_TRUE(editor->View().timerRunning);
    editor->Move(at(311, 101));
    ASSERT_EQ(editor->View().outlines.size(), 1u);
    EXPECT_EQ(editor->View().outlines[0], (TEditRect { 288, 88, 48, 32 })); // 11, 1 round to 8, 0
    for (int i = 0; i < 4; ++i)
        editor->Tick();
    EXPECT_TRUE(editor->View().timerRunning);
    editor->Tick();
    EXPECT_FALSE(editor->View().timerRunning);
    EXPECT_EQ(editor->ElementAt(300, 100)->x, 288);
    editor->Release(at(311, 101));
    EXPECT_TRUE(editor->View().outlines.empty());
    EXPECT_EQ(history->Stack().count(), 1);
}

TEST_F(Engine, ActivationAsksTheViewForEditors)
{
    auto kinds = [&] {
        std::vector<TEditorKind> k;
        for (const TEditorRequest& r : editor->TakeRequests())
            k.push_back(r.kind);
        return k;
    };
    const TModifiers none;
    editor->Press(at(100, 100, none, TMouseButton::Right));
    EXPECT_EQ(kinds(), std::vector { TEditorKind::Properties });
    editor->Press(at(405, 104, none, TMouseButton::Right));
    EXPECT_EQ(kinds(), std::vector { TEditorKind::LinkMenu });
    editor->DoubleClick(at(405, 104));
    editor->Release(at(405, 104)); // ignored
    EXPECT_EQ(kinds(), std::vector { TEditorKind::LinkEditor });
    editor->DoubleClick(at(105, 305));
    EXPECT_EQ(kinds(), std::vector { TEditorKind::CommentEditor });
    EXPECT_EQ(history->Stack().count(), 0);

    // Online: comments keep still, pins ask for their breakpoint, at most 8.
    project->online = true;
    editor->Press(at(105, 305, none, TMouseButton::Right));
    EXPECT_TRUE(kinds().empty());
    for (int i = 0; i < 8; ++i)
        project->AddBreakpoint(*editor->ElementAt(300, 100)->pins[std::size_t(i % 3)]);
    editor->Press(at(80, 96, none, TMouseButton::Right));
    EXPECT_TRUE(kinds().empty());
    EXPECT_EQ(events.messages, std::vector<std::string> { std::string("Breakpointy vyčerpány."_w) });
}

TEST_F(Engine, OnlineClicksGoThroughTheClickAreas)
{
    run("drop BTN 500 500");
    TGrafPrvek& button = element(1, 500, 500);
    project->ram.Reset(0x600, 0x100);
    button.FindItem("Q")->address = 0x600 * 8;
    button.FindItem("S")->address = 0x601 * 8;
    project->online = true;
    auto s = [&] { return button.FindItem("S")->CurrentValue(); };
    const int32_t x = button.x + 4, y = button.y + 4;

    editor->Press(at(x, y));
    editor->Release(at(x, y));
    EXPECT_EQ(s(), 1);
    EXPECT_EQ(button.FindItem("Q")->CurrentValue(), 1);
    for (int i = 0; i < 5; ++i)
        editor->Press(at(x, y));
    EXPECT_EQ(s(), 4); // the condition allows S from 0 to 3
    editor->Press(at(button.x + 40, y));
    EXPECT_EQ(s(), 4); // outside the element
    editor->Press(at(x, y, { true, true, true })); // Alt wins
    EXPECT_EQ(s(), 0);
    EXPECT_TRUE(project->current->selection.empty());

    // Nothing is recorded or undone online.
    EXPECT_FALSE(editor->Undo());
    EXPECT_EQ(history->Stack().count(), 1);
    project->online = false;
    EXPECT_TRUE(editor->Undo());
}

TEST_F(Engine, StatePicturesInPaintingOrder)
{
    run("drop BTN 500 500");
    TGrafPrvek& button = element(1, 500, 500);
    TItem& s = *button.FindItem("S");
    s.value = 0;
    EXPECT_EQ(TSheetEditor::StatePictures(button), (std::vector<std::size_t> { 2, 0 }));
    s.value = 2;
    EXPECT_EQ(TSheetEditor::StatePictures(button), (std::vector<std::size_t> { 2, 1 }));
    s.value = 4;
    EXPECT_EQ(TSheetEditor::StatePictures(button), (std::vector<std::size_t> { 2 }));
}

TEST_F(Engine, DragOverShowsTheSnappedOutlineOrRefuses)
{
    EXPECT_TRUE(editor->DragOver(*project->Library().find("G2"), 503, 301));
    ASSERT_TRUE(editor->View().dropOutline);
    EXPECT_EQ(*editor->View().dropOutline, (TEditRect { 480, 288, 48, 32 }));
    EXPECT_TRUE(editor->DragOver(*project->Library().find("G2"), 100, 100));
    EXPECT_TRUE(editor->ElementAt(100, 100)->selected);
    EXPECT_FALSE(editor->DragOver(*project->Library().find("NOG2"), 500, 500));
    EXPECT_FALSE(editor->View().dropOutline);
    EXPECT_EQ(editor->View().cursor, TCursorKind::NotAllowed);
}

TEST_F(Engine, PropertiesModel)
{
    TGrafPrvek& gate = element(1, 100, 100);
    TElementProperties props(gate);
    EXPECT_EQ(props.Caption(), std::string("Vlastnosti prvku G2"_w));
    ASSERT_EQ(props.Rows(TElementProperties::Inputs).size(), 2u);
    EXPECT_EQ(props.Rows(TElementProperties::Inputs)[0].label, "A :");
    ASSERT_EQ(props.Rows(TElementProperties::Outputs).size(), 1u);
    ASSERT_EQ(props.Rows(TElementProperties::Parameters).size(), 2u);
    EXPECT_EQ(props.Upper(), 4); // N, the module's default
    EXPECT_EQ(props.Lower(), -1);

    run("drop SOLO 600 600");
    TElementProperties solo(*editor->ElementAt(600, 600));
    EXPECT_FALSE(solo.PageShown(TElementProperties::Inputs));
    EXPECT_FALSE(solo.PageShown(TElementProperties::Outputs));
    EXPECT_TRUE(solo.PageShown(TElementProperties::Parameters));

    // No upper choice leaves no upper label; a bad row does not stop the next.
    EXPECT_TRUE(props.ChooseUpper(""));
    props.SetValue("P", "1+");
    props.SetValue("N", "12");
    props.SetAlias("N", "bad\"alias");
    const auto messages = props.Apply();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rfind("P: Chybná hodnota("_w, 0), 0u) << messages[0];
    EXPECT_EQ(messages[1].rfind("N: Chybná přezdívka("_w, 0), 0u) << messages[1];
    EXPECT_EQ(messages, events.messages);
    EXPECT_EQ(gate.upperLabel, -1);
    EXPECT_EQ(gate.FindItem("N")->value, 12);

    // Online, inputs on a wire and unconnected (constant) inputs are read-only.
    project->online = true;
    TGrafPrvek& second = element(1, 300, 100);
    TElementProperties online(second);
    EXPECT_FALSE(online.Rows(TElementProperties::Inputs)[0].valueEnabled); // A, wired
    EXPECT_FALSE(online.Rows(TElementProperties::Inputs)[1].valueEnabled); // B, constant
    EXPECT_TRUE(online.Rows(TElementProperties::Parameters)[0].valueEnabled);
}

TEST_F(Engine, UndoingToTheSavedStateClearsModified)
{
    run("drop G3 500 300\nsave\ndrop G3 500 400");
    EXPECT_TRUE(project->Unsaved());
    EXPECT_TRUE(editor->Undo());
    EXPECT_FALSE(project->Unsaved());
    EXPECT_TRUE(editor->Undo());
    EXPECT_TRUE(project->Unsaved());
    EXPECT_TRUE(editor->Redo());
    EXPECT_FALSE(project->Unsaved());
    EXPECT_EQ(history->UndoName(), std::string("Vložení modulu"_w));
}

} // namespace
} // namespace qx::test

namespace qx::test {
namespace {

TEST_F(Engine, TheElementAddedLastWinsAlsoAfterAStep)
{
    // The second element lies left of the first and overlaps it: written
    // first, hit last.
    run("drop G3 500 300\ndrop G2 470 330");
    ASSERT_EQ(project->current->elements.size(), 4u);
    EXPECT_EQ(editor->ElementAt(485, 315)->prototype->name, "G2");
    run("comment 700 700 step");
    EXPECT_EQ(editor->ElementAt(485, 315)->prototype->name, "G2");
}

} // namespace
} // namespace qx::test

namespace qx::test {
namespace {

TEST_F(Engine, UndoKeepsALabelTheUserCleared)
{
    // The file cannot say it (reading brings the module's default back).
    run("properties 100 100 upper=\ndrop G3 500 300");
    EXPECT_TRUE(editor->Undo());
    EXPECT_EQ(editor->ElementAt(100, 100)->upperLabel, -1);
    EXPECT_TRUE(editor->Undo());
    EXPECT_EQ(editor->ElementAt(100, 100)->upperLabel, 4);
}

} // namespace
} // namespace qx::test

namespace qx::test {
namespace {

TEST_F(Engine, AnEditedTargetLabelIsMarkedAsAtCreation)
{
    // "(" is no operator the file keeps: the label is marked unusable at
    // once, as reading the file would mark it; "+" makes a contribution.
    run("label 405 104 (run");
    EXPECT_EQ(editor->WireAt(405, 104)->AsLink()->label, "?(run");
    run("label 405 104 +run");
    EXPECT_TRUE(editor->WireAt(405, 104)->AsLink()->IsContribution());
}

} // namespace
} // namespace qx::test
