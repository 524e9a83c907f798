#include "TProjekt.h"

#include "DocumentFiles.h"
#include "Error.h"
#include "TBreakpoint.h"
#include "TControlSlot.h"
#include "TLibrary.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TSchema.h"
#include "TTokens.h"
#include "TextFile.h"

#include <algorithm>

namespace qx {

namespace {

// Two names of the same file: the same text, or paths leading to one file.
bool sameFile(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    std::error_code error;
    const auto pa = std::filesystem::weakly_canonical(textPath(a), error);
    if (error)
        return false;
    const auto pb = std::filesystem::weakly_canonical(textPath(b), error);
    return !error && pa == pb;
}

} // namespace

TProjekt::TProjekt(TLibrary* library) : library_(library ? library : &TLibrary::global())
{
    std::error_code error;
    startDir = std::filesystem::current_path(error);
}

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
    Events().SheetAdded(*sheet);
    ShowSheet(sheet);
    sheet->SetModified(false);
    return sheet;
}

void TProjekt::DeleteSheet(TSchema* sheet)
{
    auto it = std::find_if(sheets.begin(), sheets.end(), [&](const auto& s) { return s.get() == sheet; });
    if (it == sheets.end())
        return;
    Events().SheetRemoving(*sheet);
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
    shortFileName.clear();
    fileTime.clear();
    // A file without loop and pbadr lines reads with the defaults.
    loop = 5;
    pbadr = 1;
    compiled = false;
    modified = false;
    readOnly = false;
    refreshCaption();
    Events().ModifiedChanged();
}

void TProjekt::SetName(const std::string& text)
{
    if (text == name)
        return;
    checkStorableText(text);
    if (text == "{")
        throw Error(std::string("Název projektu nemůže být {"_w));
    name = text;
    modified = true;
    refreshCaption();
    Events().ModifiedChanged();
}

void TProjekt::SetFileName(const std::string& text)
{
    if (text == fileName)
        return;
    fileName = text;
    shortFileName = qx::shortFileName(text);
    modified = true;
    refreshCaption();
    Events().ModifiedChanged();
}

std::string TProjekt::Caption() const
{
    return "Quorix: " + name + " (" + (fileName.empty() ? std::string(kUnsaved) : fileName) + ")";
}

void TProjekt::remember(const std::string& file)
{
    recent.Remember(file);
    Events().RecentChanged();
}

void TProjekt::refreshCaption() { Events().CaptionChanged(Caption()); }

void TProjekt::unbind()
{
    fileName.clear();
    shortFileName.clear();
    fileTime.clear();
    refreshCaption();
}

void TProjekt::Write(std::vector<std::string>& lines)
{
    lines.push_back("project \"" + name + "\"{");
    lines.push_back(" loop=" + std::to_string(loop) + ";");
    lines.push_back(" pbadr=" + std::to_string(pbadr) + ";");
    for (const auto& sheet : sheets)
        sheet->Write(lines, " ");
    lines.push_back("}");
}

void TProjekt::WriteWork(std::vector<std::string>& lines)
{
    lines.push_back("file \"" + fileName + "\"");
    lines.push_back("project \"" + name + "\"{");
    for (const auto& sheet : sheets)
        sheet->Write(lines, " ");
    lines.push_back("}");
}

std::string TProjekt::Save(const std::string& requested)
{
    const std::string file = withDefaultExtension(requested, kExtension);
    // The path is written in quotes in the work file.
    if (std::string error = storableTextError(file); !error.empty())
        return error;
    if (readOnly && sameFile(file, fileName))
        return std::string(kReadOnlyText);
    readOnly = false;
    SetFileName(file);
    remember(file);
    if (name.empty())
        SetName(shortFileName);

    std::string error;
    try {
        std::vector<std::string> lines;
        Write(lines);
        saveFile(FileSystem(), textPath(file), textPath(backupFileName(file, kBackupExtension)), joinLines(lines));
    } catch (const Error& e) {
        error = e.message();
    }
    fileTime = fileTimeText(FileSystem(), file);
    if (!error.empty())
        return error;

    // Only now is every sheet saved: a failed save leaves them modified.
    for (const auto& sheet : sheets)
        sheet->SetModified(false);
    if (std::string workError = WriteWorkFile(); !workError.empty())
        Events().Message(workError);
    modified = false;
    compiled = false;
    Events().ModifiedChanged();
    return {};
}

std::string TProjekt::WriteWorkFile()
{
    if (name.find('.') != std::string::npos) {
        name = withoutExtension(name);
        refreshCaption();
    }
    if (std::string error = storableTextError(fileName); !error.empty())
        return error;
    try {
        std::vector<std::string> lines;
        WriteWork(lines);
        saveFile(FileSystem(), startDir / std::string(kWorkFileName), std::nullopt, joinLines(lines));
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

void TProjekt::ReadBlock(TTokens& tokens)
{
    auto expect = [&](const std::string& token) {
        if (tokens.GetToken() != token)
            tokens.fail(token + " expected");
    };
    const int maximum = int(tokens.lines.size());
    try {
        std::string token = tokens.GetToken();
        if (token != "project" && token != "projekt")
            tokens.fail("keyword projekt expected");
        token = tokens.GetToken();
        if (token != "{") {
            SetName(token);
            token = tokens.GetToken();
        }
        Events().Status(std::string("Načítá se projekt:"_w) + name);
        if (token != "{")
            tokens.fail("{ expected");
        fileTime = fileTimeText(FileSystem(), fileName);
        for (;;) {
            Events().Progress(tokens.lineIndex, maximum);
            const std::string peeked = tokens.PeekToken();
            if (peeked == "scheme" || peeked == "schema") {
                TSchema* sheet = NewSheet();
                try {
                    sheet->Read(tokens);
                } catch (const Error& e) {
                    throw Error(locatedError(tokens, e.message()));
                }
                continue;
            }
            token = tokens.GetToken();
            if (token == "loop" || token == "smycka") {
                expect("=");
                loop = readInteger(tokens);
                expect(";");
            } else if (token == "pbadr" || token == "pbadresa") {
                expect("=");
                pbadr = readInteger(tokens);
                address = pbadr;
                expect(";");
            } else if (token == "}") {
                break;
            } else {
                tokens.fail("} expected");
            }
        }
    } catch (...) {
        finishBlock();
        throw;
    }
    finishBlock();
}

void TProjekt::finishBlock()
{
    links.Sort();
    for (auto it = sheets.rbegin(); it != sheets.rend(); ++it) {
        (*it)->SortElements();
        (*it)->SetModified(false);
    }
    modified = false;
    compiled = false;
    Events().ModifiedChanged();
}

std::string TProjekt::Open(const std::string& file)
{
    Close();
    remember(file);
    Events().Status(std::string("Otevírá se projekt..."_w));
    Events().Progress(0, 0);
    SetFileName(file);
    std::string error;
    TTokens tokens;
    try {
        tokens = TTokens(readTextFile(FileSystem(), file));
        tokens.fileName = file;
    } catch (const Error& e) {
        error = e.message();
    }
    if (error.empty()) {
        Events().Progress(0, int(tokens.lines.size()));
        try {
            ReadBlock(tokens);
        } catch (const Error& e) {
            error = e.message();
        }
    }
    if (!error.empty()) {
        // Saving what was read must not replace the intact file.
        unbind();
        modified = false;
        Events().ModifiedChanged();
    }
    return error;
}

bool TProjekt::FindLastProject()
{
    Events().Status(std::string("Hledá se poslední projekt..."_w));
    Events().Progress(0, 0);
    Close();
    SetFileName({});

    const std::filesystem::path workPath = startDir / std::string(kWorkFileName);
    TFileSystem& fs = FileSystem();
    if (!fs.Exists(workPath))
        return false;
    TTokens work;
    TTokens project;
    TTokens* reader = &work;
    std::string readName;
    try {
        readName = pathText(workPath);
        work = TTokens(splitLines(fs.Read(workPath)));
        work.fileName = readName;
        const std::string first = work.PeekToken();
        if (first == "file" || first == "soubor") {
            work.GetToken();
            SetFileName(work.GetToken());
            if (!fileName.empty() && fs.Exists(textPath(fileName))) {
                remember(fileName);
                try {
                    project = TTokens(readTextFile(fs, fileName));
                    project.fileName = fileName;
                } catch (const Error& e) {
                    Events().Message(std::string("Chyba při načítání souboru "_w) + fileName + ":" + e.message());
                    unbind();
                    return false;
                }
                fileTime = fileTimeText(fs, fileName);
                reader = &project;
                readName = fileName;
            } else if (!Events().Question(std::string("Nebyl nalezen minulý projekt. Otevřít zálohu?"_w), "Dotaz")) {
                return false;
            }
        }
        Events().Progress(0, int(reader->lines.size()));
        ReadBlock(*reader);
    } catch (const Error& e) {
        Events().Message(std::string("Chyba při načítání souboru "_w) + readName + ":" + e.message());
        unbind();
        modified = false;
        Events().ModifiedChanged();
        return false;
    }
    return true;
}

void TProjekt::MoveSheet(TSchema* sheet, int direction)
{
    const int32_t index = SheetIndex(sheet);
    const int32_t other = index + (direction < 0 ? -1 : 1);
    if (index < 0 || other < 0 || other >= int32_t(sheets.size()))
        return;
    std::swap(sheets[std::size_t(index)], sheets[std::size_t(other)]);
    modified = true;
    Events().SheetMoved(*sheet, index, other);
    Events().SheetsReordered();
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
    bool used[control::kSlots] = {};
    for (const auto& breakpoint : breakpoints)
        if (breakpoint->slot >= 0 && breakpoint->slot < control::kSlots)
            used[breakpoint->slot] = true;
    for (int32_t slot = 0; slot < control::kSlots; ++slot)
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
