#include "TProjekt.h"

#include "TBreakpoint.h"
#include "TLibrary.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TSchema.h"

#include <algorithm>

namespace qx {

TProjekt::TProjekt(TLibrary* library) : library_(library ? library : &TLibrary::global()) {}

TProjekt::~TProjekt()
{
    // The window may be gone already: nothing more is reported.
    events_ = &defaultEvents_;
    Close();
    clipboard_.reset();
}

void TProjekt::SetEvents(TModelEvents* events) { events_ = events ? events : &defaultEvents_; }

void TProjekt::SetMeasurer(const TTextMeasurer* measurer) { measurer_ = measurer ? measurer : &defaultMeasurer_; }

TSchema* TProjekt::NewSheet()
{
    TSchema* sheet = sheets.emplace_back(std::make_unique<TSchema>(*this)).get();
    sheet->SetName("List" + std::to_string(sheets.size()));
    ShowSheet(sheet);
    sheet->SetModified(false);
    return sheet;
}

void TProjekt::DeleteSheet(TSchema* sheet)
{
    auto it = std::find_if(sheets.begin(), sheets.end(), [&](const auto& s) { return s.get() == sheet; });
    if (it == sheets.end())
        return;
    sheet->Clear();
    const auto index = it - sheets.begin();
    sheets.erase(it);
    if (current == sheet)
        current = sheets.empty() ? nullptr : sheets[std::size_t(std::min<std::ptrdiff_t>(index, std::ptrdiff_t(sheets.size()) - 1))].get();
    if (printing == sheet)
        printing = nullptr;
}

int32_t TProjekt::SheetIndex(const TSchema* sheet) const
{
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].get() == sheet)
            return int32_t(i);
    return -1;
}

void TProjekt::ShowSheet(TSchema* sheet)
{
    current = sheet;
    if (sheet)
        Events().ShowSheet(*sheet);
}

TSchema& TProjekt::Clipboard()
{
    if (!clipboard_)
        clipboard_ = std::make_unique<TSchema>(*this, true);
    return *clipboard_;
}

void TProjekt::Close()
{
    {
        std::lock_guard guard(breakpointLock);
        for (auto& breakpoint : breakpoints)
            if (breakpoint->pin)
                breakpoint->pin->breakpoint = nullptr;
        breakpoints.clear();
    }
    while (!sheets.empty())
        DeleteSheet(sheets.back().get());
    if (clipboard_)
        clipboard_->Clear();
    current = nullptr;
    name = std::string(kDefaultName);
    fileName.clear();
    compiled = false;
    modified = false;
    Events().ModifiedChanged();
}

bool TProjekt::Unsaved() const
{
    return modified || std::any_of(sheets.begin(), sheets.end(), [](const auto& s) { return s->modified; });
}

void TProjekt::SheetModified()
{
    compiled = false;
}

void TProjekt::GoTo(TOdkaz& link)
{
    link.sheet->ClearSelection();
    link.SetSelected(true);
    ShowSheet(link.sheet);
}

TBreakpoint* TProjekt::AddBreakpoint(TPin& pin)
{
    std::lock_guard guard(breakpointLock);
    bool used[TBreakpoint::kSlots] = {};
    for (const auto& breakpoint : breakpoints)
        if (breakpoint->slot >= 0 && breakpoint->slot < TBreakpoint::kSlots)
            used[breakpoint->slot] = true;
    for (int32_t slot = 0; slot < TBreakpoint::kSlots; ++slot)
        if (!used[slot]) {
            TBreakpoint* breakpoint = breakpoints.emplace_back(std::make_unique<TBreakpoint>(&pin, slot)).get();
            pin.breakpoint = breakpoint;
            return breakpoint;
        }
    return nullptr;
}

void TProjekt::DeleteBreakpoint(TBreakpoint* breakpoint)
{
    std::lock_guard guard(breakpointLock);
    auto it = std::find_if(breakpoints.begin(), breakpoints.end(), [&](const auto& b) { return b.get() == breakpoint; });
    if (it == breakpoints.end())
        return;
    if (breakpoint->pin && breakpoint->pin->breakpoint == breakpoint)
        breakpoint->pin->breakpoint = nullptr;
    breakpoints.erase(it);
}

} // namespace qx
