#pragma once
// Editing scripts: a sequence of sheet edits as text, replayed through the
// engine as a view would drive it. One command a line, "#" starts a
// comment, coordinates are sheet pixels, sheets count from 1 in tab order:
//
//   sheet N                          show sheet N
//   press X Y [right] [shift] [alt] [ctrl]
//   move X Y [mods]   release X Y [mods]
//   click X Y [right] [mods]         press, then release
//   double X Y                       double click (and its release)
//   tick [N]                         N ticks of the move timer (default 1)
//   drop TYPE X Y                    drag a module over (X, Y) and drop it
//   copy   paste X Y   delete        the selection
//   undo   redo
//   properties X Y ITEM=VALUE... [alias:ITEM=TEXT...] [upper=ITEM] [lower=ITEM]
//                                    the element's dialog, applied
//   label X Y TEXT                   the link's in-place editor left with TEXT
//   comment X Y TEXT                 the comment's editor closed with TEXT (a
//                                    comment is made there when there is none);
//                                    "\n" in TEXT breaks the line
//   new-sheet
//   save                             the current state becomes the saved one
//
// Editors the engine opens for objects it has just created are closed at
// once (a comment with no text disappears, a link keeps "???").

#include <functional>
#include <string>

namespace qx {

class TSheetEditor;

class TEditScript {
public:
    explicit TEditScript(TSheetEditor& editor);

    // Runs every line; the first line that cannot be carried out raises
    // Error("line N: " + why) and the rest is not run.
    void Run(const std::string& text);
    // One line without its number; raises Error(why).
    void RunLine(const std::string& line);

    // Called by "save" after the history has marked the saved state.
    std::function<void()> onSave;

private:
    void settle(const std::string& commentText = {});

    TSheetEditor& editor_;
};

} // namespace qx
