#pragma once
// What the diagram model tells its surroundings: repaints, messages for the
// user and requests for editors and dialogs. The program's window implements
// it; tests record it. Every operation has an empty default.

#include <string>

namespace qx {

class TBreakpoint;
class TGrafPrvek;
class TKoment;
class TOdkaz;
class TPrvek;
class TSchema;

class TModelEvents {
public:
    virtual ~TModelEvents() = default;

    // The whole sheet needs repainting.
    virtual void SheetChanged(TSchema&) {}
    // One object needs erasing and repainting (its geometry or look changed).
    virtual void ObjectChanged(TPrvek&) {}
    // The object has moved.
    virtual void ObjectMoved(TPrvek&) {}
    // The sheet's name changed (its tab caption).
    virtual void SheetRenamed(TSchema&) {}
    // The sheet becomes the only visible sheet and its tab is selected.
    virtual void ShowSheet(TSchema&) {}
    // A message for the user (a message box).
    virtual void Message(const std::string&) {}
    // A status-bar text.
    virtual void Status(const std::string&) {}
    // The saved state of the project may have changed (window caption).
    virtual void ModifiedChanged() {}
    // The window caption of the project (its name and file name).
    virtual void CaptionChanged(const std::string&) {}
    // The progress indicator while a project is read: position of maximum.
    virtual void Progress(int /*position*/, int /*maximum*/) {}
    // The order of the project's sheets changed (the tabs follow it).
    virtual void SheetsReordered() {}
    // A Yes/No question; true for Yes. Unanswered questions count as No.
    virtual bool Question(const std::string& /*text*/, const std::string& /*caption*/) { return false; }

    // Requests for editors and dialogs, made by Activate.
    virtual void OpenProperties(TGrafPrvek&) {}
    virtual void EditComment(TKoment&) {}
    virtual void EditLink(TOdkaz&) {}
    virtual void LinkMenu(TOdkaz&) {}
    virtual void RenameLinks(TOdkaz&) {}
    virtual void BreakpointDialog(TBreakpoint&) {}
};

} // namespace qx
