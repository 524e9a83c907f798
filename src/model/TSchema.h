#pragma once
// A sheet: one page of a project's diagram. It owns its elements, its wire
// objects (junction points and links; pins belong to their elements but are
// listed here too) and its comments, and knows whether it has unsaved
// changes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class TBod;
class TGrafPrvek;
class TKoment;
class TModelEvents;
class TOdkaz;
class TProjekt;
class TPrototyp;
class TPrvek;

class TSchema {
public:
    // A sheet of the project; the project lists it (TProjekt::NewSheet) unless
    // it is the hidden clipboard sheet.
    TSchema(TProjekt& project, bool clipboard = false);
    ~TSchema();
    TSchema(const TSchema&) = delete;
    TSchema& operator=(const TSchema&) = delete;

    void SetName(const std::string& text);
    void SetTitle(const std::string& text);
    void SetAuthor(const std::string& text);
    void SetDocnum(const std::string& text);
    void SetRevision(const std::string& text);
    // Stores the flag; a modified sheet makes the project unsaved and not compiled.
    void SetModified(bool flag);
    void StatusMessage(const std::string& text);

    // An element of the prototype placed at (x, y).
    TGrafPrvek* AddElement(const TPrototyp& prototype, int32_t px, int32_t py);
    // An element of the module of this name or alias (the alias's presets
    // applied); raises "Unknown module type:" + name when there is none.
    TGrafPrvek* AddElement(const std::string& typeName, int32_t px, int32_t py);
    // A junction point whose anchor is snapped from (ax, ay).
    TBod* AddPoint(int32_t ax, int32_t ay);
    // A link whose anchor is snapped from (ax, ay), registered in its registry.
    TOdkaz* AddLink(int32_t ax, int32_t ay, const std::string& label, bool source);
    // A copy of a link from any sheet, shifted by (dx, dy).
    TOdkaz* CopyLink(const TOdkaz& link, int32_t dx, int32_t dy);
    TKoment* AddComment(int32_t px, int32_t py, const std::string& text);

    // Destroys an object of this sheet (its destruction steps, then the memory).
    void Delete(TPrvek* object);
    // Deletes every object; clears the current wiring object.
    void Clear();
    void ClearSelection();
    // Sorts the elements and the list of all objects by x, then y.
    void SortElements();
    // Repaints every displayed value (links and elements, last to first).
    void RefreshValues();

    int32_t ElementIndex(const TGrafPrvek* element) const;
    // The sheet's index in its project, -1 for the clipboard sheet.
    int32_t Index() const;
    // The sheet is the visible sheet of its project.
    bool IsVisible() const;
    TModelEvents& Events() const;

    std::string name;
    std::string title, author, docnum, revision;
    std::string fileName;
    bool modified = false;
    TProjekt* project;
    bool clipboard;

    std::vector<std::unique_ptr<TGrafPrvek>> elements;
    std::vector<TBod*> wires;
    std::vector<std::unique_ptr<TKoment>> comments;
    std::vector<TPrvek*> all;
    std::vector<TPrvek*> selection;
    TBod* wiring = nullptr;

private:
    friend class TBod;
    friend class TGrafPrvek;
    std::vector<std::unique_ptr<TBod>> ownedWires_; // points and links
};

// Element order: by x, then by y.
bool elementBefore(const TPrvek& a, const TPrvek& b);

} // namespace qx
