/*
 * Keeps each object listed in its sheet's list of all objects from construction to destruction,
 * and marks the sheet modified on both. Selecting, showing and moving do nothing while any sheet
 * prints. Changes are reported to the window through the model events as repaint and move notices.
 */
#include "TPrvek.h"

#include "TModelEvents.h"
#include "TProjekt.h"
#include "TSchema.h"

#include <algorithm>

namespace qx {

TPrvek::TPrvek(TSchema& owner) : sheet(&owner)
{
    sheet->all.push_back(this);
    sheet->SetModified(true);
}

// The object is removed from the selection as well as from the list of all objects, so the sheet
// keeps no pointer to it. One erase is enough because SetSelected never adds the object twice.
TPrvek::~TPrvek()
{
    auto drop = [this](std::vector<TPrvek*>& list) {
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end())
            list.erase(it);
    };
    drop(sheet->all);
    drop(sheet->selection);
    sheet->SetModified(true);
}

TProjekt& TPrvek::Project() const { return *sheet->project; }

TModelEvents& TPrvek::Events() const { return sheet->Events(); }

bool TPrvek::Drawable() const
{
    const TProjekt& project = Project();
    if (!shown)
        return false;
    // While a sheet prints, only that sheet's objects count as drawable, whichever sheet is
    // visible.
    if (project.printing)
        return project.printing == sheet;
    return sheet->IsVisible();
}

void TPrvek::Repaint() { Events().ObjectChanged(*this); }

void TPrvek::SetSelected(bool flag)
{
    if (Project().printing || flag == selected)
        return;
    selected = flag;
    Repaint();
    auto& list = sheet->selection;
    auto it = std::find(list.begin(), list.end(), this);
    if (flag && it == list.end())
        list.push_back(this);
    else if (!flag && it != list.end())
        list.erase(it);
}

void TPrvek::SetShown(bool flag)
{
    if (Project().printing || flag == shown)
        return;
    // When showing, the flag is set before the repaint so the object is drawn. When hiding,
    // OnHidden and the repaint run while it is still shown, and the flag is cleared last.
    if (flag) {
        shown = true;
        Repaint();
        OnShown();
    } else {
        OnHidden();
        Repaint();
        shown = false;
    }
}

void TPrvek::Move(int32_t px, int32_t py)
{
    if (Project().printing)
        return;
    SnapPosition(px, py);
    if (px == x && py == y)
        return;
    // Moving an object while online does not mark the sheet modified.
    if (!Project().online)
        sheet->SetModified(true);
    // Repainting before and after the position change covers both the old and the new place of the
    // object.
    Repaint();
    BeforeMove();
    x = px;
    y = py;
    AfterMove();
    Events().ObjectMoved(*this);
    Repaint();
}

void TPrvek::Detach() {}

} // namespace qx
