#pragma once
// A project read from text against the editing tests' module library
// (data/lib), with the engine, its history and a script runner, and the
// messages the window would show recorded.

#include "Error.h"
#include "TEditHistory.h"
#include "TEditScript.h"
#include "TGrafPrvek.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TModelEvents.h"
#include "TOdkaz.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "TSheetEditor.h"
#include "TTokens.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <string>
#include <vector>

namespace qx::test {

inline TLibrary& editLibrary()
{
    static TLibrary* library = [] {
        auto* l = new TLibrary;
        const std::string error = loadLibrary(*l, std::filesystem::path(QUORIX_TEST_DATA) / "lib");
        if (!error.empty())
            throw std::runtime_error(error);
        return l;
    }();
    return *library;
}

inline std::string readData(const std::string& name)
{
    QFile file(QString::fromStdString(std::string(QUORIX_TEST_DATA) + "/" + name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + name);
    return file.readAll().toStdString();
}

struct MessageLog : TModelEvents {
    void Message(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

class EditTest : public ::testing::Test {
protected:
    // Reads the project text; the first sheet is shown.
    void open(const std::string& text)
    {
        project = std::make_unique<TProjekt>(&editLibrary());
        project->SetEvents(&events);
        TTokens tokens(text);
        project->ReadBlock(tokens);
        if (!project->sheets.empty())
            project->ShowSheet(project->sheets.front().get());
        history = std::make_unique<TEditHistory>(*project);
        history->MarkSaved();
        editor = std::make_unique<TSheetEditor>(*project, *history);
        script = std::make_unique<TEditScript>(*editor);
    }
    void openEmpty() { open(readData("empty.qpr")); }

    // Runs script lines; a failing line fails the test.
    void run(const std::string& lines)
    {
        try {
            script->Run(lines);
        } catch (const Error& e) {
            FAIL() << e.message();
        }
    }

    std::string text() const
    {
        std::vector<std::string> lines;
        project->Write(lines);
        return joinLines(lines);
    }

    // The registries in order, with each source's binding and the duplicate
    // marks: what the texts do not show.
    std::string bindings() const
    {
        std::string out;
        auto where = [&](const TBod* o) {
            if (!o)
                return std::string("-");
            return std::to_string(project->SheetIndex(o->sheet)) + ":" + o->Name() + "@" + std::to_string(o->AnchorX())
                + "," + std::to_string(o->AnchorY());
        };
        for (const TOdkaz* l : project->links.sources)
            out += "S " + where(l) + " -> " + where(l->target) + "\n";
        for (const TOdkaz* l : project->links.definitions)
            out += "D " + where(l) + (l->duplicate ? " dup" : "") + "\n";
        for (const TOdkaz* l : project->links.contributions)
            out += "C " + where(l) + " def " + where(l->definition) + "\n";
        out += "duplicates " + std::to_string(project->links.duplicates) + "\n";
        return out;
    }

    MessageLog events;
    std::unique_ptr<TProjekt> project;
    std::unique_ptr<TEditHistory> history;
    std::unique_ptr<TSheetEditor> editor;
    std::unique_ptr<TEditScript> script;
};

} // namespace qx::test
