#pragma once
// A sheet: one page of a project's diagram. It owns its elements, its wire
// objects (junction points and links; pins belong to their elements but are
// listed here too) and its comments, and knows whether it has unsaved
// changes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

class TTokens;

class TSchema {
public:
    static constexpr std::string_view kExtension = "sch";
    static constexpr std::string_view kBackupExtension = "zls";
    // The name of a sheet whose file gives it none.
    static constexpr std::string_view kNoName = "NoName";
    // A sheet's name taken from its file name is at most this long.
    static constexpr std::size_t kMaxNameLength = 240;

    // A sheet of the project; the project lists it (TProjekt::NewSheet) unless
    // it is the hidden clipboard sheet.
    TSchema(TProjekt& project, bool clipboard = false);
    ~TSchema();
    TSchema(const TSchema&) = delete;
    TSchema& operator=(const TSchema&) = delete;

    // The name the user types. Names, like every text written in quotes,
    // cannot hold a double quote or a line break; the name "{" would read
    // back as no name; and a "." is refused because reading drops
    // everything from the last "." on (old files name their sheets after
    // the file, "Motor.sch"). Such texts are refused with an Error.
    void SetName(const std::string& text);
    // A name read from a file or taken from a file name, which may hold a
    // "." (the writer keeps it); the rest is refused as by SetName.
    void SetNameFromFile(const std::string& text);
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

    // Saves the sheet to a scheme file (".sch" appended when the name has no
    // extension of up to three characters); the sheet takes the file's name
    // without its extension, the name reading the file back gives; the
    // previous file becomes the ".zls" backup. Returns the error text, empty
    // on success.
    std::string Save(const std::string& fileName);
    // Loads the sheet from a scheme file. Errors come as "Error line N: ..."
    // and leave the sheet empty and bound to no file. Returns the error text.
    std::string Load(const std::string& fileName);
    // Appends the scheme text, every line starting with the prefix. Sorts the
    // elements first (element order).
    void Write(std::vector<std::string>& lines, const std::string& prefix);
    // Reads one scheme from a tokenizer positioned before its keyword; raises
    // the reader's error and then holds nothing.
    void Read(TTokens& tokens);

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
    // Takes a new link into the wire list and the project's registries.
    TOdkaz* AdoptLink(std::unique_ptr<TOdkaz> owned);
    std::vector<std::unique_ptr<TBod>> ownedWires_; // points and links
};

// Element order: by x, then by y.
bool elementBefore(const TPrvek& a, const TPrvek& b);

} // namespace qx
