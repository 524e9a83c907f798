#include "Commands.h"
#include "Console.h"
#include "ProjectLoading.h"

#include "Error.h"
#include "TEditHistory.h"
#include "TEditScript.h"
#include "TSheetEditor.h"
#include "TextFile.h"

#include <QFile>
#include <QSaveFile>

#include <iostream>

namespace qx::cli {

namespace {

// Messages the window would show in a box.
class ScriptEvents : public TModelEvents {
public:
    void Message(const std::string& text) override { std::cerr << "message: " << toUtf8(text) << "\n"; }
};

std::string readScript(const std::string& name)
{
    QFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly))
        throw Error("cannot read " + argText(name));
    return file.readAll().toStdString();
}

} // namespace

int runEdit(const std::vector<std::string>& raw)
{
    const CliArgs args(raw, { "dir", "out" }, {});
    if (args.positional().size() != 2)
        throw UsageError("edit takes a project file and a script");
    const std::string script = readScript(args.positional()[1]);
    std::vector<std::string> loadArgs { args.positional()[0] };
    if (auto dir = args.value("dir")) {
        loadArgs.push_back("--dir");
        loadArgs.push_back(*dir);
    }
    const auto loaded = loadProject("edit", loadArgs);
    TProjekt& project = *loaded->project;
    ScriptEvents events;
    project.SetEvents(&events);
    if (!project.sheets.empty())
        project.ShowSheet(project.sheets.front().get());

    TEditHistory history(project);
    history.MarkSaved();
    TSheetEditor editor(project, history);
    TEditScript(editor).Run(script);

    std::vector<std::string> lines;
    project.Write(lines);
    const std::string text = joinLines(lines);
    if (auto out = args.value("out")) {
        QSaveFile file(QString::fromStdString(*out));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size())
            || !file.commit())
            throw Error("cannot write " + argText(*out));
    } else {
        writeRaw(text);
    }
    return kOk;
}

} // namespace qx::cli
