#pragma once
// What the diagram model tells its surroundings: repaints, messages for the
// user, objects and sheets coming and going, and requests for editors and
// dialogs. The program's window implements it; tests record it. Every
// operation has an empty default.
//
// Every operation is called on the thread that owns the project: the one
// that edits, loads, saves and compiles it. Nothing in the engine raises
// them from another thread; the transfer worker and the link's request
// thread report through TLinkEvents and the link state instead.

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
    // An element, junction point, link or comment has been added to a sheet
    // (any sheet, the hidden clipboard sheet too), with its place and size.
    virtual void ObjectAdded(TPrvek&) {}
    // The object is about to be destroyed: still whole, still listed by its
    // sheet. Every destruction passes here, those the model decides on too
    // (junction points left without wires by connect, comments emptied by
    // their editor, a sheet's objects when it goes).
    virtual void ObjectRemoving(TPrvek&) {}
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
    // A sheet has joined the project's list, at its end.
    virtual void SheetAdded(TSchema&) {}
    // The sheet is about to leave the project's list and be destroyed; it
    // is still listed.
    virtual void SheetRemoving(TSchema&) {}
    // The sheet went from place `from` to place `to` of the project's list;
    // SheetsReordered follows.
    virtual void SheetMoved(TSchema&, int /*from*/, int /*to*/) {}
    // The recent-projects list changed (the File menu follows it).
    virtual void RecentChanged() {}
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
