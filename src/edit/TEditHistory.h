#pragma once
// The undo stack of one project. Every operation that changes the documents
// is one named step: Begin records the project's state, End records it again
// and, when anything changed, pushes a step that holds both states (sheet
// texts and link bindings, see TProjectSnapshot). Undo and redo restore a
// state; the sheets they touch are read again, so nobody may keep object
// pointers across them.
//
// The depth is unlimited. Returning to the state of the last save clears the
// modified flags. While the project is online nothing is recorded and
// nothing can be undone.

#include "TProjectSnapshot.h"

#include <QUndoStack>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

class TProjekt;

class TEditHistory {
public:
    explicit TEditHistory(TProjekt& project);
    ~TEditHistory();
    TEditHistory(const TEditHistory&) = delete;
    TEditHistory& operator=(const TEditHistory&) = delete;

    // Starts a step; a Begin inside an open step joins it (the outer name
    // stays unless Rename changes it).
    void Begin(const std::string& name);
    void Rename(const std::string& name);
    // Closes the step opened by the matching Begin.
    void End();
    bool IsOpen() const { return depth_ > 0; }

    bool CanUndo() const;
    bool CanRedo() const;
    // Refused (false) online, inside an open step or at the end of the stack.
    bool Undo();
    bool Redo();
    // The name of the step Undo (Redo) would take back (Windows-1250).
    std::string UndoName() const;
    std::string RedoName() const;

    // The project was saved or opened: the current state is the saved one.
    void MarkSaved();
    // Forgets every step (a project was opened or closed).
    void Clear();

    // For the window's menu and toolbar; its texts are Unicode.
    QUndoStack& Stack() { return stack_; }
    TProjekt& Project() const { return project_; }

private:
    class Step;
    void restore(const TProjectSnapshot& state, bool redo);

    TProjekt& project_;
    QUndoStack stack_;
    int depth_ = 0;
    std::string name_;
    std::optional<TProjectSnapshot> before_;
    // The flags at Begin, put back when the step changed nothing.
    std::vector<bool> sheetsModified_;
    bool projectModified_ = false;
    bool compiled_ = false;
    bool restoring_ = false;
};

} // namespace qx
