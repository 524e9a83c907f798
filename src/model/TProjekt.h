#pragma once
// The project: its ordered sheets, the link registries, the online state with
// the RAM image, and the breakpoints.
//
// The project belongs to one thread, the window's: it is edited, loaded,
// saved, compiled and painted there, and TModelEvents are told there. The
// monitoring worker touches only what is made for it: the RAM image (its back
// buffer, then Publish), the atomic online and compiled flags, and the
// breakpoint list under breakpointLock.

#include "Cp1250.h"
#include "TFileSystem.h"
#include "TLinkRegistry.h"
#include "TModelEvents.h"
#include "TPageSetup.h"
#include "TRamImage.h"
#include "TRecentList.h"
#include "TTextMeasurer.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qx {

class TBreakpoint;
class TLibrary;
class TOdkaz;
class TPin;
class TSchema;
class TTokens;

class TProjekt {
public:
    static constexpr std::string_view kDefaultName = "Nový projekt"_w;
    static constexpr std::string_view kExtension = "qpr";
    static constexpr std::string_view kBackupExtension = "zqp";
    static constexpr std::string_view kWorkFileName = "work.tqp";
    static constexpr std::string_view kUnsaved = "<neuložen>"_w;
    static constexpr std::string_view kReadOnlyText = "Projekt je otevřen jen pro čtení, uložte jej pod jiným jménem."_w;

    // A project whose elements come from the library (the program's global
    // registry when none is given).
    explicit TProjekt(TLibrary* library = nullptr);
    ~TProjekt();
    TProjekt(const TProjekt&) = delete;
    TProjekt& operator=(const TProjekt&) = delete;

    void SetEvents(TModelEvents* events);
    TModelEvents& Events() const { return *events_; }
    void SetMeasurer(const TTextMeasurer* measurer);
    const TTextMeasurer& Measurer() const { return *measurer_; }
    TLibrary& Library() const { return *library_; }
    // The file system of every document (the real one unless replaced).
    void SetFileSystem(TFileSystem* fs) { fs_ = fs ? fs : &TFileSystem::Local(); }
    TFileSystem& FileSystem() const { return *fs_; }

    // The document.

    // Stores the name and sets modified when it differs; the caption follows.
    // A name with a double quote or a line break, or the name "{", is
    // refused with an Error.
    void SetName(const std::string& text);
    // Stores the file name and its short form (after the last "\", "/" or
    // ":") and sets modified when it differs; the caption follows.
    void SetFileName(const std::string& text);
    // "Quorix: " + name + " (" + file name + ")", "<neuložen>" for no file.
    std::string Caption() const;

    // Opens a project file. Returns the error text, empty on success; after
    // a failure the project keeps what was read but is bound to no file.
    std::string Open(const std::string& fileName);
    // Saves to a project file (".qpr" appended when the name has no extension
    // of up to three characters); the previous file becomes the ".zqp"
    // backup; then the work file is written. Returns the error text.
    // A read-only project refuses its own file (kReadOnlyText); saved under
    // another name it is read-only no more.
    std::string Save(const std::string& fileName);
    // Writes the work file: the project's path and a copy of its sheets.
    // Returns the error text.
    std::string WriteWorkFile();
    // At start: reopens the project recorded in the work file, or, when its
    // file has gone and the user agrees, the copy the work file holds.
    // Returns whether a project was opened.
    bool FindLastProject();

    // The project file text.
    void Write(std::vector<std::string>& lines);
    // The work file text.
    void WriteWork(std::vector<std::string>& lines);
    // Reads a project block ("project" NAME "{" ... "}") from the tokenizer;
    // raises the first error (errors inside a sheet in the "Error line"
    // form). The block's closing steps run in either case.
    void ReadBlock(TTokens& tokens);

    // Moves a sheet one place back (-1) or forward (+1) in the order; nothing
    // happens at either end. Sets modified.
    void MoveSheet(TSchema* sheet, int direction);

    // The work file lives here: the directory current when the program started.
    std::filesystem::path startDir;

    // A new sheet named "List" + the number of sheets; it becomes the visible
    // sheet and starts not modified. SheetAdded, then ShowSheet, tell the
    // window; DeleteSheet tells SheetRemoving before the sheet's objects go.
    TSchema* NewSheet();
    void DeleteSheet(TSchema* sheet);
    int32_t SheetIndex(const TSchema* sheet) const;
    // Makes the sheet the only visible one.
    void ShowSheet(TSchema* sheet);
    // The hidden sheet that holds copied objects.
    TSchema& Clipboard();
    // Deletes breakpoints and sheets, back to an empty "Nový projekt" with
    // the default loop and pbadr.
    void Close();

    // Some sheet is modified or the project's own flag is set.
    bool Unsaved() const;
    // Called by a sheet that became modified.
    void SheetModified();

    // Goes to a link: its sheet loses its selection, the link is selected and
    // its sheet becomes the only visible sheet.
    void GoTo(TOdkaz& link);

    // A breakpoint on the pin in the lowest free slot; nullptr when all
    // eight slots are taken.
    TBreakpoint* AddBreakpoint(TPin& pin);
    void DeleteBreakpoint(TBreakpoint* breakpoint);

    std::string name { kDefaultName };
    std::string fileName;
    std::string shortFileName;
    // Modification time of the project file when it was last read or
    // written ("d.M.yyyy H:mm:ss", see fileTimeText).
    std::string fileTime;
    int32_t loop = 5;
    int32_t pbadr = 1;
    // The controller's station address used for communication now; reading
    // a project sets it from pbadr.
    int32_t address = 1;
    bool modified = false;
    // Opened while another editor holds the file's lock (TProjectLock): the
    // file is not saved over. Close clears it.
    bool readOnly = false;
    std::atomic<bool> compiled { false };
    // Connected to and monitoring the controller.
    std::atomic<bool> online { false };
    // Links show live values instead of their names.
    bool showValues = false;
    // Page size, margins, grid and logo of every sheet.
    TPageSetup page;

    std::vector<std::unique_ptr<TSchema>> sheets;
    TSchema* current = nullptr;  // the visible sheet
    TSchema* printing = nullptr; // the sheet being printed, if any

    TLinkRegistry links;
    TRamImage ram;

    TRecentList recent;

    std::mutex breakpointLock; // guards the breakpoint list against the worker
    std::vector<std::unique_ptr<TBreakpoint>> breakpoints;

private:
    // Puts the file at the top of the recent list and says so.
    void remember(const std::string& file);
    void refreshCaption();
    void finishBlock();
    void unbind();

    TLibrary* library_;
    TFileSystem* fs_ = &TFileSystem::Local();
    TModelEvents defaultEvents_;
    TModelEvents* events_ = &defaultEvents_;
    TFixedMeasurer defaultMeasurer_;
    const TTextMeasurer* measurer_ = &defaultMeasurer_;
    std::unique_ptr<TSchema> clipboard_;
};

} // namespace qx
