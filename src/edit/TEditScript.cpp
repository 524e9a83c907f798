#include "TEditScript.h"

#include "Error.h"
#include "TEditHistory.h"
#include "TElementProperties.h"
#include "TGrafPrvek.h"
#include "TKoment.h"
#include "TLibrary.h"
#include "TOdkaz.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "TSheetEditor.h"
#include "TextFile.h"

#include <charconv>
#include <sstream>

namespace qx {

namespace {

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string w; in >> w;)
        result.push_back(w);
    return result;
}

int32_t number(const std::string& text)
{
    int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || v < -(int64_t(1) << 30) || v > (int64_t(1) << 30))
        throw Error("bad number: " + text);
    return int32_t(v);
}

// The text after the first n words of the line.
std::string restAfter(const std::string& line, std::size_t n)
{
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos)
            return {};
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string::npos)
            return {};
    }
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string::npos)
        return {};
    std::string rest = line.substr(pos);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.pop_back();
    return rest;
}

TMouseEvent mouse(const std::vector<std::string>& w, std::size_t from)
{
    if (w.size() < from + 2)
        throw Error(w[0] + ": X Y expected");
    TMouseEvent event;
    event.x = number(w[from]);
    event.y = number(w[from + 1]);
    for (std::size_t i = from + 2; i < w.size(); ++i) {
        if (w[i] == "right")
            event.button = TMouseButton::Right;
        else if (w[i] == "shift")
            event.modifiers.shift = true;
        else if (w[i] == "alt")
            event.modifiers.alt = true;
        else if (w[i] == "ctrl")
            event.modifiers.ctrl = true;
        else
            throw Error("unknown modifier: " + w[i]);
    }
    return event;
}

std::string unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

TEditScript::TEditScript(TSheetEditor& editor) : editor_(editor) {}

void TEditScript::Run(const std::string& text)
{
    const std::vector<std::string> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        try {
            RunLine(lines[i]);
        } catch (const Error& e) {
            throw Error("line " + std::to_string(i + 1) + ": " + e.message());
        }
    }
    editor_.Finish();
}

void TEditScript::settle(const std::string& commentText)
{
    for (const TEditorRequest& request : editor_.TakeRequests()) {
        if (request.object != editor_.PendingEdit())
            continue;
        if (request.kind == TEditorKind::CommentEditor)
            editor_.CommentEdited(static_cast<TKoment&>(*request.object), commentText);
        else if (request.kind == TEditorKind::LinkEditor) {
            auto& link = static_cast<TOdkaz&>(*request.object);
            editor_.LinkEdited(link, link.label);
        }
    }
}

void TEditScript::RunLine(const std::string& raw)
{
    std::string line = raw;
    if (const auto hash = line.find('#'); hash != std::string::npos)
        line.erase(hash);
    const std::vector<std::string> w = words(line);
    if (w.empty())
        return;
    const std::string& command = w[0];
    TProjekt& project = editor_.Project();
    auto sheet = [&]() -> TSchema& {
        if (!editor_.Sheet())
            throw Error("no sheet");
        return *editor_.Sheet();
    };
    auto count = [&](std::size_t n) {
        if (w.size() != n)
            throw Error(command + ": " + std::to_string(n - 1) + " arguments expected");
    };

    if (command == "sheet") {
        count(2);
        const int32_t n = number(w[1]);
        if (n < 1 || n > int32_t(project.sheets.size()))
            throw Error("no sheet " + w[1]);
        editor_.Finish();
        project.ShowSheet(project.sheets[std::size_t(n - 1)].get());
    } else if (command == "press" || command == "move" || command == "release" || command == "click") {
        sheet();
        const TMouseEvent event = mouse(w, 1);
        if (command == "press" || command == "click")
            editor_.Press(event);
        if (command == "move")
            editor_.Move(event);
        if (command == "release" || command == "click")
            editor_.Release(event);
        settle();
    } else if (command == "double") {
        count(3);
        sheet();
        const TMouseEvent event = mouse(w, 1);
        editor_.DoubleClick(event);
        editor_.Release(event);
        settle();
    } else if (command == "tick") {
        if (w.size() > 2)
            throw Error("tick: one argument at most");
        const int32_t n = w.size() == 2 ? number(w[1]) : 1;
        if (n < 0 || n > 1000)
            throw Error("tick: 0 to 1000 ticks");
        for (int32_t i = 0; i < n; ++i)
            editor_.Tick();
    } else if (command == "drop") {
        count(4);
        sheet();
        const TPrototyp* prototype = project.Library().find(w[1]);
        if (!prototype)
            throw Error("Neznamy typ:" + w[1]);
        const int32_t x = number(w[2]), y = number(w[3]);
        if (editor_.DragOver(*prototype, x, y))
            editor_.Drop(w[1], x, y);
        else
            editor_.DragLeave();
    } else if (command == "copy") {
        count(1);
        sheet();
        editor_.Copy();
    } else if (command == "paste") {
        count(3);
        sheet();
        editor_.Paste(number(w[1]), number(w[2]));
    } else if (command == "delete") {
        count(1);
        sheet();
        editor_.DeleteSelection();
    } else if (command == "undo") {
        count(1);
        if (!editor_.Undo())
            throw Error("nothing to undo");
    } else if (command == "redo") {
        count(1);
        if (!editor_.Redo())
            throw Error("nothing to redo");
    } else if (command == "properties") {
        if (w.size() < 3)
            throw Error("properties: X Y expected");
        sheet();
        TGrafPrvek* element = editor_.ElementAt(number(w[1]), number(w[2]));
        if (!element)
            throw Error("no element at " + w[1] + " " + w[2]);
        TElementProperties properties(*element);
        for (std::size_t i = 3; i < w.size(); ++i) {
            const std::string& arg = w[i];
            const auto eq = arg.find('=');
            if (eq == std::string::npos)
                throw Error("ITEM=VALUE expected: " + arg);
            const std::string key = arg.substr(0, eq), value = arg.substr(eq + 1);
            bool known;
            if (key == "upper")
                known = properties.ChooseUpper(value);
            else if (key == "lower")
                known = properties.ChooseLower(value);
            else if (key.rfind("alias:", 0) == 0)
                known = properties.SetAlias(key.substr(6), value);
            else
                known = properties.SetValue(key, value);
            if (!known)
                throw Error("no item " + (key == "upper" || key == "lower" ? value : key) + " in the dialog");
        }
        editor_.ApplyProperties(properties);
    } else if (command == "label") {
        if (w.size() < 4)
            throw Error("label: X Y TEXT expected");
        sheet();
        TBod* wire = editor_.WireAt(number(w[1]), number(w[2]));
        TOdkaz* link = wire ? wire->AsLink() : nullptr;
        if (!link)
            throw Error("no link at " + w[1] + " " + w[2]);
        if (!link->CanEdit())
            throw Error("the link cannot be edited");
        editor_.LinkEdited(*link, restAfter(line, 3));
    } else if (command == "comment") {
        if (w.size() < 4)
            throw Error("comment: X Y TEXT expected");
        sheet();
        const int32_t x = number(w[1]), y = number(w[2]);
        const std::string text = unescape(restAfter(line, 3));
        if (TKoment* comment = editor_.CommentAt(x, y)) {
            editor_.CommentEdited(*comment, text);
            return;
        }
        if (editor_.ObjectAt(x, y) || sheet().wiring)
            throw Error("no comment at " + w[1] + " " + w[2]);
        TMouseEvent event;
        event.x = x;
        event.y = y;
        event.button = TMouseButton::Right;
        editor_.Press(event);
        editor_.Release(event);
        settle(text);
    } else if (command == "new-sheet") {
        count(1);
        editor_.NewSheet();
    } else if (command == "save") {
        count(1);
        editor_.Finish();
        editor_.History().MarkSaved();
        for (auto& s : project.sheets)
            s->SetModified(false);
        project.modified = false;
        if (onSave)
            onSave();
    } else {
        throw Error("unknown command: " + command);
    }
}

} // namespace qx
