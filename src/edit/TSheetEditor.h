#pragma once
// Editing a project's sheets with the mouse, headless: the view turns its
// events into calls of this engine (sheet coordinates, scroll offsets
// added) and shows what View() and TakeRequests() answer. The engine works
// on the project's visible sheet; its interaction state (rubber band, move,
// the ignore-next-up flag) starts afresh whenever another sheet is shown.
// The wire being drawn is the sheet's own state (TSchema::wiring).
//
// Every change to the documents is one step of the project's history: a
// mouse interaction from press to release, a drop, a paste, an editor's
// answer, a sheet command. A comment or link created together with its
// editor stays in the step of the editor's answer.

#include "TEditTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

class TBod;
class TEditHistory;
class TElementProperties;
class TGrafPrvek;
class TKoment;
class TOdkaz;
class TProjekt;
class TPrototyp;
class TPrvek;
class TSchema;

class TSheetEditor {
public:
    // Ticks of the 75 ms move timer without mouse movement after which a
    // move step is applied.
    static constexpr int kQuietTicks = 5;
    static constexpr int kTickMilliseconds = 75;

    TSheetEditor(TProjekt& project, TEditHistory& history);

    TProjekt& Project() const { return project_; }
    TEditHistory& History() const { return history_; }
    // The visible sheet, or nullptr.
    TSchema* Sheet() const;

    // Mouse events.
    void Press(const TMouseEvent& event);
    void Move(const TMouseEvent& event);
    void Release(const TMouseEvent& event);
    void DoubleClick(const TMouseEvent& event);
    // One tick of the move timer; the view ticks while View().timerRunning.
    void Tick();

    // A prototype dragged from the library: whether the sheet accepts it at
    // (x, y); shows its outline and selects the element under it.
    bool DragOver(const TPrototyp& prototype, int32_t x, int32_t y);
    void DragLeave();
    // The drop of a module type at (x, y): replaces the selected element
    // under the point or places a new element centred on it. Raises
    // "Neznamy typ:" + name for a type the library does not know; returns
    // false when the drop is refused (online, drawing, the module's rules).
    bool Drop(const std::string& typeName, int32_t x, int32_t y);
    // Empty when the prototype may be dropped on the visible sheet, else why
    // not (for a hint).
    std::string DropRefusal(const TPrototyp& prototype) const;

    // The selection through the project's clipboard sheet.
    void Copy();
    // Pastes at ((x - 16) and (y - 24) rounded down to the grid, at least 8)
    // plus the copied positions; the pasted objects become the selection.
    void Paste(int32_t x, int32_t y);
    void DeleteSelection();

    // Answers of the editors the engine requested.
    void ApplyProperties(TElementProperties& properties);
    // The in-place link editor left with a text; false (and a message) when
    // the text was refused.
    bool LinkEdited(TOdkaz& link, const std::string& text);
    // The comment editor closed; an empty text deletes the comment.
    void CommentEdited(TKoment& comment, const std::string& text);
    // The link popup menu's commands.
    void ChooseLinkFormat(TOdkaz& link, std::size_t entry);
    void SetLinkAlias(TOdkaz& link, const std::string& alias);
    void RenameLinks(const std::string& oldName, const std::string& newName);

    // Sheet commands.
    TSchema* NewSheet();
    void DeleteSheet(TSchema& sheet);
    void RenameSheet(TSchema& sheet, const std::string& name);
    void MoveSheet(TSchema& sheet, int direction);
    void SetTitleBlock(TSchema& sheet, const std::string& title, const std::string& author, const std::string& docnum,
                       const std::string& revision);

    // Ends any interaction and closes the open step: a move keeps the steps
    // already applied, a rubber band selects nothing, wire drawing stops.
    void Finish();
    // Finish, then the history's undo or redo.
    bool Undo();
    bool Redo();

    const TEditView& View() const { return view_; }
    // The editors and dialogs asked for since the last call.
    std::vector<TEditorRequest> TakeRequests();
    // The object created together with its editor whose answer is awaited.
    TPrvek* PendingEdit() const { return pendingEdit_; }

    // Hit testing: wire objects, then elements, then comments, the object
    // added last winning in each list.
    TBod* WireAt(int32_t x, int32_t y) const;
    TGrafPrvek* ElementAt(int32_t x, int32_t y) const;
    TKoment* CommentAt(int32_t x, int32_t y) const;
    TPrvek* ObjectAt(int32_t x, int32_t y) const;
    // Whether a wire drawn from `from` may end on `to`.
    static bool Accepts(const TBod& from, const TBod& to);
    // Inserts a junction point into the wire at (x, y); nullptr when no wire
    // passes within 4 pixels or an object lies at the point.
    TBod* InsertJunction(int32_t x, int32_t y);
    // The state pictures of the element shown now, in painting order.
    static std::vector<std::size_t> StatePictures(const TGrafPrvek& element);

private:
    void sync();
    void beginStep(const std::string& name);
    void endStep();
    // Stops a move or rubber band and closes its step (not a step that
    // awaits an editor's answer).
    void endInteraction();
    void request(TEditorKind kind, TPrvek& object);

    void pressOnline(const TMouseEvent& event);
    void pressLeft(const TMouseEvent& event);
    void pressRight(const TMouseEvent& event);
    void activate(TPrvek& object, bool edit);
    void connectWire(TBod& to);
    void endWireWithLink(int32_t x, int32_t y);
    void clickSelectable(TPrvek& object, const TModifiers& modifiers, int32_t x, int32_t y);
    void startMove(int32_t x, int32_t y, bool copy);
    void applyMove();
    void stopMove();
    void finishBand(const TModifiers& modifiers);
    void updateOutlines();
    void hover(const TMouseEvent& event);
    void pasteAt(int32_t baseX, int32_t baseY);

    TProjekt& project_;
    TEditHistory& history_;
    TSchema* sheet_ = nullptr;
    TEditView view_;
    std::vector<TEditorRequest> requests_;
    bool stepOpen_ = false;
    TPrvek* pendingEdit_ = nullptr; // created with its editor, answer outstanding

    bool band_ = false;
    int32_t bandX_ = 0, bandY_ = 0, bandToX_ = 0, bandToY_ = 0;
    bool moving_ = false;
    int32_t refX_ = 0, refY_ = 0, curX_ = 0, curY_ = 0;
    int ticks_ = 0;
    bool ignoreNextUp_ = false;
};

} // namespace qx
