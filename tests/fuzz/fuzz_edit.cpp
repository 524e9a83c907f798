// Editing scripts through the engine: any script runs, each line carried out
// or refused, never crashing or hanging; what it leaves writes a
// project that reads back and writes the same text; and undoing every step
// brings back the project it started from.

#include "FuzzGui.h"

#include "Error.h"
#include "TEditHistory.h"
#include "TEditScript.h"
#include "TGrafPrvek.h"
#include "TPrototyp.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "TSheetEditor.h"
#include "TTokens.h"
#include "TextFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const std::filesystem::path kData = std::filesystem::path(QUORIX_SOURCE_DIR) / "tests" / "edit" / "data";

// The editing tests' modules: gates with explicit pins, unique, rare and
// excluding modules, click events.
qx::TLibrary& library()
{
    static qx::TLibrary* lib = [] {
        auto* l = new qx::TLibrary;
        if (!qx::loadLibrary(*l, kData / "lib").empty())
            std::abort();
        return l;
    }();
    return *lib;
}

// Two sheets with wires, a bend, links bound across sheets, duplicates and a
// contribution.
const std::string& baseText()
{
    static const std::string text = [] {
        std::ifstream in(kData / "base.qpr", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    return text;
}

std::string projectText(qx::TProjekt& project)
{
    std::vector<std::string> lines;
    project.Write(lines);
    return qx::joinLines(lines);
}

void read(qx::TProjekt& project, const std::string& text)
{
    qx::TTokens tokens(text);
    try {
        project.ReadBlock(tokens);
    } catch (const qx::Error&) {
        std::abort();
    }
}

// Whether the project file can say everything about the project. It cannot
// say which of several duplicate definitions a source link is bound to
// (reading binds the first of its name in file order), nor that a label item
// the module defines was cleared or that one item is both labels (reading
// brings the module's default back).
bool fileSaysAll(const qx::TProjekt& project)
{
    if (project.links.duplicates > 0)
        return false;
    for (const auto& sheet : project.sheets)
        for (const auto& element : sheet->elements) {
            const qx::TPrototyp& p = *element->prototype;
            if ((element->upperLabel == -1 && p.upper != -1) || (element->lowerLabel == -1 && p.lower != -1)
                || (element->upperLabel != -1 && element->upperLabel == element->lowerLabel))
                return false;
        }
    return true;
}

[[noreturn]] void fail(const char* what, const std::string& expected, const std::string& got)
{
    std::fprintf(stderr, "%s\n--- expected\n%s\n--- got\n%s\n", what, expected.c_str(), got.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureGuiApplication();
    if (size > 4096)
        return 0; // long scripts add nothing but time
    const std::string script(reinterpret_cast<const char*>(data), size);

    qx::TProjekt project(&library());
    read(project, baseText());
    project.ShowSheet(project.sheets.front().get());
    const std::string start = projectText(project);
    qx::TEditHistory history(project);
    history.MarkSaved();
    qx::TSheetEditor editor(project, history);
    // Every line is tried: a line that cannot be carried out does not keep
    // the following ones from running.
    qx::TEditScript runner(editor);
    for (const std::string& line : qx::splitLines(script)) {
        try {
            runner.RunLine(line);
        } catch (const qx::Error&) {
        }
    }
    editor.Finish();

    std::string written = projectText(project);
    if (!fileSaysAll(project)) {
        // What the file cannot say comes back from it as reading decides:
        // settle that first.
        qx::TProjekt settled(&library());
        read(settled, written);
        written = projectText(settled);
    }
    qx::TProjekt again(&library());
    read(again, written);
    if (projectText(again) != written)
        fail("the edited project does not read back to the same text", written, projectText(again));

    while (editor.Undo()) {
    }
    if (projectText(project) != start)
        fail("undoing every step does not bring back the start", start, projectText(project));
    const bool atSaved = history.Stack().index() == history.Stack().cleanIndex();
    if (project.Unsaved() == atSaved)
        fail(atSaved ? "back at the saved state but unsaved" : "away from the saved state but saved", start, start);
    return 0;
}
