#include "TEditHistory.h"

#include "Cp1250.h"
#include "Error.h"
#include "TProjekt.h"
#include "TSchema.h"

#include <QUndoCommand>

namespace qx {

class TEditHistory::Step : public QUndoCommand {
public:
    Step(TEditHistory& history, const std::string& name, TProjectSnapshot before, TProjectSnapshot after)
        : QUndoCommand(toUnicode(name)), history_(history), before_(std::move(before)), after_(std::move(after))
    {
    }
    void undo() override { history_.restore(before_, false); }
    void redo() override
    {
        // Pushing runs redo: the project already is in the state after.
        if (pushed_)
            history_.restore(after_, true);
        pushed_ = true;
    }

private:
    TEditHistory& history_;
    TProjectSnapshot before_;
    TProjectSnapshot after_;
    bool pushed_ = false;
};

TEditHistory::TEditHistory(TProjekt& project) : project_(project) {}

TEditHistory::~TEditHistory() = default;

void TEditHistory::Begin(const std::string& name)
{
    if (depth_++ > 0)
        return;
    name_ = name;
    if (project_.online || restoring_)
        before_.reset();
    else
        before_ = TProjectSnapshot::Take(project_);
    sheetsModified_.clear();
    for (const auto& sheet : project_.sheets)
        sheetsModified_.push_back(sheet->modified);
    projectModified_ = project_.modified;
    compiled_ = project_.compiled;
}

void TEditHistory::Rename(const std::string& name)
{
    if (depth_ > 0)
        name_ = name;
}

void TEditHistory::End()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    if (!before_ || project_.online)
        return;
    TProjectSnapshot after = TProjectSnapshot::Take(project_, &*before_);
    if (!after.SameAs(*before_)) {
        stack_.push(new Step(*this, name_, std::move(*before_), std::move(after)));
    } else if (sheetsModified_.size() == project_.sheets.size()) {
        // Something was done and undone again (a refused junction point):
        // the project is as it was, saved or not.
        for (std::size_t i = 0; i < sheetsModified_.size(); ++i)
            project_.sheets[i]->SetModified(sheetsModified_[i]);
        project_.modified = projectModified_;
        project_.compiled = compiled_;
        project_.Events().ModifiedChanged();
    }
    before_.reset();
}

bool TEditHistory::CanUndo() const { return !project_.online && depth_ == 0 && stack_.canUndo(); }
bool TEditHistory::CanRedo() const { return !project_.online && depth_ == 0 && stack_.canRedo(); }

bool TEditHistory::Undo()
{
    if (!CanUndo())
        return false;
    stack_.undo();
    return true;
}

bool TEditHistory::Redo()
{
    if (!CanRedo())
        return false;
    stack_.redo();
    return true;
}

std::string TEditHistory::UndoName() const { return fromUnicode(stack_.undoText()); }
std::string TEditHistory::RedoName() const { return fromUnicode(stack_.redoText()); }

void TEditHistory::MarkSaved() { stack_.setClean(); }

void TEditHistory::Clear() { stack_.clear(); }

void TEditHistory::restore(const TProjectSnapshot& state, bool redo)
{
    restoring_ = true;
    try {
        state.Restore(project_);
    } catch (const Error& e) {
        // The texts were written by the program itself; should one not read
        // back, say so rather than let the error leave the undo stack.
        project_.Events().Message(e.message());
    }
    restoring_ = false;
    // The stack's index moves after the command ran.
    const int index = stack_.index() + (redo ? 1 : -1);
    const bool saved = index == stack_.cleanIndex();
    for (auto& sheet : project_.sheets)
        sheet->SetModified(false);
    project_.modified = !saved;
    if (!saved)
        project_.compiled = false;
    project_.Events().ModifiedChanged();
}

} // namespace qx
