#pragma once
// The project: its ordered sheets, the link registries, the online state with
// the RAM image, and the breakpoints. The window, the compiler and the
// monitoring worker work on the one project of the run.

#include "Cp1250.h"
#include "TLinkRegistry.h"
#include "TModelEvents.h"
#include "TRamImage.h"
#include "TTextMeasurer.h"

#include <atomic>
#include <cstdint>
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

class TProjekt {
public:
    static constexpr std::string_view kDefaultName = "Nový projekt"_w;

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

    // A new sheet named "List" + the number of sheets; it becomes the visible
    // sheet and starts not modified.
    TSchema* NewSheet();
    void DeleteSheet(TSchema* sheet);
    int32_t SheetIndex(const TSchema* sheet) const;
    // Makes the sheet the only visible one.
    void ShowSheet(TSchema* sheet);
    // The hidden sheet that holds copied objects.
    TSchema& Clipboard();
    // Deletes breakpoints and sheets, back to an empty "Nový projekt".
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
    int32_t loop = 5;
    int32_t pbadr = 1;
    bool modified = false;
    std::atomic<bool> compiled { false };
    // Connected to and monitoring the controller.
    std::atomic<bool> online { false };
    // Links show live values instead of their names.
    bool showValues = false;

    std::vector<std::unique_ptr<TSchema>> sheets;
    TSchema* current = nullptr;  // the visible sheet
    TSchema* printing = nullptr; // the sheet being printed, if any

    TLinkRegistry links;
    TRamImage ram;

    std::mutex breakpointLock; // guards the breakpoint list against the worker
    std::vector<std::unique_ptr<TBreakpoint>> breakpoints;

private:
    TLibrary* library_;
    TModelEvents defaultEvents_;
    TModelEvents* events_ = &defaultEvents_;
    TFixedMeasurer defaultMeasurer_;
    const TTextMeasurer* measurer_ = &defaultMeasurer_;
    std::unique_ptr<TSchema> clipboard_;
};

} // namespace qx
