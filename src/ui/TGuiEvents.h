#pragma once
// The model's notifications for the main window. The model may speak from
// any thread; every notification is carried out on the window's thread:
// directly when it comes from there, otherwise queued (a question waits
// for its answer). Objects named by a queued notification are looked up
// again there by their sheet, so a sheet deleted meanwhile is skipped.

#include "TModelEvents.h"

#include <functional>

namespace qx {

class THlavni_formular;

class TGuiEvents : public TModelEvents {
public:
    explicit TGuiEvents(THlavni_formular& window) : window_(window) {}

    void SheetChanged(TSchema& sheet) override;
    void ObjectChanged(TPrvek& object) override;
    void ObjectMoved(TPrvek& object) override;
    void SheetRenamed(TSchema& sheet) override;
    void ShowSheet(TSchema& sheet) override;
    void Message(const std::string& text) override;
    void Status(const std::string& text) override;
    void ModifiedChanged() override;
    void CaptionChanged(const std::string& text) override;
    void Progress(int position, int maximum) override;
    void SheetsReordered() override;
    void ObjectAdded(TPrvek& object) override;
    void ObjectRemoving(TPrvek& object) override;
    void SheetAdded(TSchema& sheet) override;
    void SheetRemoving(TSchema& sheet) override;
    bool Question(const std::string& text, const std::string& caption) override;

private:
    // Runs the call on the window's thread.
    void onWindow(std::function<void()> call);

    THlavni_formular& window_;
};

} // namespace qx
