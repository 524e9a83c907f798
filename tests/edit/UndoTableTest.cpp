// Every operation that changes a document is one step: undo brings back the
// project text and the link registries byte for byte, redo the state after
// the operation, and undoing back to the saved state leaves nothing unsaved.
//
// The base project (data/base.qpr): sheet 1 has two gates wired through a
// bend at (200,104), the definition "run" fed by the second gate and a
// comment; sheet 2 has a gate, a source link "run" bound across sheets, a
// second definition "run" (both definitions are duplicates) and the
// contribution "&run".

#include "EditFixture.h"

#include "TKoment.h"

#include <functional>

namespace qx::test {
namespace {

struct Operation {
    const char* name;
    int sheet;          // shown first (counted from 1)
    const char* script; // lines run before the API call, if any
    std::function<void(TSheetEditor&, TProjekt&)> call;
};

TOdkaz* linkAt(TSheetEditor& editor, int32_t x, int32_t y)
{
    TBod* wire = editor.WireAt(x, y);
    return wire ? wire->AsLink() : nullptr;
}

const std::vector<Operation>& operations()
{
    static const std::vector<Operation> table = {
        { "place", 1, "drop G3 500 300", {} },
        { "replace", 1, "drop G3 100 100", {} },
        { "end wire with a link", 1, "click 80 112\nclick 40 112 right", {} },
        { "wire to a pin", 2, "click 80 112\nclick 128 104", {} },
        { "wire to a new point", 2, "click 80 112\nclick 40 120", {} },
        { "insert junction", 1, "click 164 104", {} },
        { "disconnect pin", 1, "click 280 96 right", {} },
        { "delete point", 1, "double 200 104", {} },
        { "delete selection", 1, "click 300 100\ndelete", {} },
        { "delete link", 1, "click 405 104\ndelete", {} },
        { "move", 1, "click 100 100\npress 100 100\nmove 140 150\nrelease 140 150", {} },
        { "band and move", 1, "press 60 60\nrelease 250 130\npress 100 100\nmove 100 160\ntick 5\nrelease 100 160", {} },
        { "ctrl copy", 1, "click 100 100\npress 100 100 ctrl\nmove 100 200 ctrl\nrelease 100 200 ctrl", {} },
        { "paste", 2, "press 20 60\nrelease 330 330\ncopy\npaste 400 400", {} },
        { "ctrl paste", 1, "click 300 100\ncopy\nclick 500 500 ctrl", {} },
        { "properties", 1, "properties 100 100 P=9 alias:P=x upper=P lower=Q", {} },
        { "relabel definition", 1, "label 405 104 go", {} },
        { "relabel source", 2, "label 30 96 Q", {} },
        { "new link", 1, "click 500 200 right ctrl", {} },
        { "new link with its editor", 1, "",
          [](TSheetEditor& e, TProjekt&) {
              TMouseEvent click { 500, 200, TMouseButton::Right, { false, false, true } };
              e.Press(click);
              e.Release(click);
              const auto requests = e.TakeRequests();
              ASSERT_EQ(requests.size(), 1u);
              ASSERT_EQ(requests[0].kind, TEditorKind::LinkEditor);
              e.LinkEdited(static_cast<TOdkaz&>(*requests[0].object), "ready");
          } },
        { "edit comment", 1, "comment 105 305 other\\ntext", {} },
        { "new comment", 1, "comment 600 600 fresh", {} },
        { "empty comment", 1, "",
          [](TSheetEditor& e, TProjekt&) { e.CommentEdited(*e.CommentAt(105, 305), ""); } },
        { "link format", 1, "", [](TSheetEditor& e, TProjekt&) { e.ChooseLinkFormat(*linkAt(e, 405, 104), 3); } },
        { "link alias", 2, "", [](TSheetEditor& e, TProjekt&) { e.SetLinkAlias(*linkAt(e, 30, 96), "speed"); } },
        { "rename links", 1, "", [](TSheetEditor& e, TProjekt&) { e.RenameLinks("run", "go"); } },
        { "new sheet", 1, "new-sheet", {} },
        { "delete sheet", 1, "", [](TSheetEditor& e, TProjekt& p) { e.DeleteSheet(*p.sheets[0]); } },
        { "rename sheet", 2, "", [](TSheetEditor& e, TProjekt& p) { e.RenameSheet(*p.sheets[1], "Motor"); } },
        { "move sheet", 2, "", [](TSheetEditor& e, TProjekt& p) { e.MoveSheet(*p.sheets[1], -1); } },
        { "title block", 1, "",
          [](TSheetEditor& e, TProjekt& p) { e.SetTitleBlock(*p.sheets[0], "Pump", "Novák", "D-1", "B"); } },
    };
    return table;
}

class UndoTable : public EditTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(UndoTable, UndoAndRedoRestoreExactly)
{
    const Operation& op = operations()[GetParam()];
    SCOPED_TRACE(op.name);
    open(readData("base.qpr"));
    run("sheet " + std::to_string(op.sheet));
    const std::string before = text(), boundBefore = bindings();
    ASSERT_FALSE(project->Unsaved());

    run(op.script);
    if (op.call)
        op.call(*editor, *project);
    editor->Finish();
    const std::string after = text(), boundAfter = bindings();
    ASSERT_NE(after, before) << "the operation changed nothing";
    EXPECT_TRUE(project->Unsaved());
    EXPECT_EQ(history->Stack().count(), 1) << "one step";
    EXPECT_FALSE(history->UndoName().empty());

    ASSERT_TRUE(editor->Undo());
    EXPECT_EQ(text(), before);
    EXPECT_EQ(bindings(), boundBefore);
    EXPECT_FALSE(project->Unsaved());

    ASSERT_TRUE(editor->Redo());
    EXPECT_EQ(text(), after);
    EXPECT_EQ(bindings(), boundAfter);
    EXPECT_TRUE(project->Unsaved());
}

INSTANTIATE_TEST_SUITE_P(Operations, UndoTable, ::testing::Range<std::size_t>(0, operations().size()),
                         [](const auto& info) {
                             std::string n = operations()[info.param].name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

} // namespace
} // namespace qx::test
