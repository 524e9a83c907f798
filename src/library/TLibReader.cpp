#include "TLibReader.h"

#include "Cp1250.h"
#include "Error.h"
#include "FormatCodes.h"
#include "TLibrary.h"
#include "TProgressSink.h"
#include "TPrototyp.h"
#include "TSymbolDrawing.h"
#include "TWarningSink.h"
#include "TextFile.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <limits>
#include <system_error>
#include <vector>

namespace qx {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kModulesDef = "Modules.def";
// Operators while a show or event section is read: ":" and ">" end expressions.
constexpr std::string_view kSectionOperators = "+-*/&|^\\";

struct TypeWord {
    std::string_view word;
    int32_t size;
    int sign;      // -1 signed, +1 unsigned, 0 fixed format
    int32_t fixed; // the format code when sign is 0
};

constexpr std::array<TypeWord, 9> kTypes = { {
    { "bit", 1, 1, 0 }, { "byte", 8, 1, 0 }, { "char", 8, -1, 0 },
    { "word", 16, 1, 0 }, { "short", 16, -1, 0 }, { "dword", 32, 1, 0 },
    { "long", 32, -1, 0 }, { "float", 32, 0, fmt::kFloat }, { "fixed", 32, 0, fmt::kFixed },
} };

struct FormatWord {
    std::string_view word;
    int32_t radix;
};

constexpr std::array<FormatWord, 4> kFormats = { {
    { "bin", fmt::kBinary }, { "dec", fmt::kDecimal },
    { "hex", fmt::kHex }, { "time", fmt::kTime },
} };

constexpr std::array<std::string_view, 4> kEvents = { "click", "altclick", "ctrlclick", "shiftclick" };

template <std::size_t N>
int indexIn(const std::array<std::string_view, N>& words, const std::string& t)
{
    for (std::size_t i = 0; i < N; ++i)
        if (words[i] == t)
            return int(i);
    return -1;
}

bool isDefFile(const fs::path& p)
{
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".def";
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Keeps the reader's operator characters for a section and restores them.
class OperatorScope {
public:
    OperatorScope(TTokens& t, std::string_view ops) : t_(t), saved_(t.operators) { t_.operators = std::string(ops); }
    ~OperatorScope() { t_.operators = saved_; }
    OperatorScope(const OperatorScope&) = delete;
    OperatorScope& operator=(const OperatorScope&) = delete;

private:
    TTokens& t_;
    std::string saved_;
};

} // namespace

TLibReader::TLibReader(TLibrary& library, TWarningSink* warnings, TProgressSink* progress)
    : library_(library), warnings_(warnings), progress_(progress)
{
}

void TLibReader::progressNow()
{
    if (progress_)
        progress_->progress(lineIndex, int32_t(lines.size()));
}

int32_t TLibReader::integer(const std::string& t)
{
    return StrToInt(t);
}

std::string TLibReader::bracketed(char open, char close)
{
    std::string text;
    int depth = 0;
    for (;;) {
        const std::string t = GetToken();
        if (t.empty())
            Check(t, close);
        if (t.size() == 1 && t[0] == close && depth-- == 0)
            return text;
        if (t.size() == 1 && t[0] == open)
            ++depth;
        text += t;
    }
}

int32_t TLibReader::itemOrFail(const std::string& name, const std::string& message)
{
    const int32_t i = current->itemIndex(name);
    if (i < 0)
        fail(message + name);
    return i;
}

std::string TLibReader::locatedError(const std::string& message) const
{
    std::string text = "Error in \"" + fileName + "\" line " + std::to_string(int64_t(lineIndex) + 1);
    if (!token.empty())
        return text + " column " + std::to_string(column) + " :" + message + " !";
    return text + " Possibly unexpected end of file (" + message + ")!";
}

// ---------------------------------------------------------------- files

void TLibReader::readFile(const fs::path& path, const std::string& displayName)
{
    lines = qx::readLines(path);
    lineIndex = 0;
    column = 1;
    fileName = displayName;
    baseDir_ = path.parent_path();
    readLines();
}

void TLibReader::readText(const std::string& text, const std::string& displayName, const fs::path& baseDir)
{
    setText(text);
    fileName = displayName;
    baseDir_ = baseDir;
    readLines();
}

void TLibReader::readLines()
{
    try {
        for (;;) {
            progressNow();
            const std::string t = GetToken();
            if (t.empty())
                break;
            if (t != "group" && t != "skupina")
                fail("Invalid file format");
            const std::string groupName = GetToken();
            library_.group(groupName);
            Expect('{');
            groupName_ = groupName;
            while (!atEnd()) {
                const std::string k = GetToken();
                if (k == "}")
                    break;
                if (k != "module" && k != "prvek")
                    fail("Unknown declaration");
                readModule(GetToken());
            }
            Expect(';');
        }
    } catch (const Error& e) {
        if (e.message().empty())
            throw Error("Unknown error near line " + std::to_string(lineIndex) + ": \"" + token + "\" !");
        throw;
    } catch (const std::exception& e) {
        // Anything else (out of memory, a failed allocation of a picture)
        // ends the file like a reader error.
        const std::string what = e.what();
        if (what.empty())
            throw Error("Unknown error near line " + std::to_string(lineIndex) + ": \"" + token + "\" !");
        throw Error(what);
    }
}

// ---------------------------------------------------------------- modules

void TLibReader::readModule(const std::string& name)
{
    progressNow();
    itemIndex = 0;
    badDefinition = false;

    int32_t version = 0;
    if (PeekToken() == "[") {
        GetToken();
        version = integer();
        Expect(']');
    }
    TPrototyp* existing = library_.find(name);

    std::string source = name + ".bmp";
    if (PeekToken() == "(") {
        GetToken();
        source = GetToken();
        Expect(')');
    }
    current = library_.add(std::make_unique<TPrototyp>(groupName_, name));
    current->version = version;
    redefined_ = existing;
    current->loadSymbol(source, baseDir_, warnings_);
    if (current->symbolName.empty())
        badDefinition = true;

    Expect('{');
    std::string t = GetToken();
    while (attribute(t))
        t = GetToken();
    while (t != "}") {
        statement(t);
        t = GetToken();
    }
    Expect(';');

    TPrototyp* made = current;
    current = nullptr;
    redefined_ = nullptr;
    // Pins without items could not be bound to anything.
    if (int64_t(made->items.size()) < int64_t(made->inputs) + made->outputs)
        badDefinition = true;
    if (badDefinition) {
        if (warnings_)
            warnings_->warning(std::string("Chybná definice:"_w) + name);
        library_.remove(made);
        return;
    }
    if (existing) {
        if (version == 0 && existing->version == 0)
            fail("Duplicite declaration:\"" + name + "\"");
        if (existing->version >= version) {
            library_.remove(made);
            return;
        }
        library_.remove(existing);
    }
    for (int k = 0; k < int(TSectionKind::Do1ms); ++k)
        std::stable_sort(made->codeSections[std::size_t(k)].begin(), made->codeSections[std::size_t(k)].end(),
                         [](const TCodeSection& a, const TCodeSection& b) { return a.number < b.number; });
    made->params = int32_t(made->items.size()) - made->inputs - made->outputs;
    library_.group(groupName_).modules.push_back(made);
}

bool TLibReader::attribute(const std::string& t)
{
    if (t == "unique" || t == "rare") {
        (t == "unique" ? current->unique : current->rare) = true;
        Expect(';');
    } else if (t == "global" || t == "local") {
        nameList(t);
    } else if (t == "inputs" || t == "vstupy") {
        pinList(true);
    } else if (t == "outputs" || t == "vystupy") {
        pinList(false);
    } else if (t == "alias") {
        aliasList();
    } else if (t == "target") {
        current->target = GetToken();
        Expect(';');
    } else {
        return false;
    }
    return true;
}

void TLibReader::nameList(const std::string& scope)
{
    const std::string kind = GetToken();
    if (kind != "exclude" && kind != "demand")
        fail("Keyword demand or exclude expected");
    const bool global = scope == "global";
    std::vector<std::string>& list = kind == "exclude" ? (global ? current->globalExclude : current->localExclude)
                                                       : (global ? current->globalDemand : current->localDemand);
    for (;;) {
        const std::string n = GetToken();
        if (n.empty())
            Check(n, ';');
        list.push_back(n);
        const std::string sep = GetToken();
        if (sep == ";")
            break;
        if (sep != ",")
            Check(sep, ';');
    }
}

void TLibReader::pinList(bool inputs)
{
    current->pins.clear();
    current->inputs = current->outputs = 0;
    auto part = [&](bool in) {
        Expect(':');
        for (;;) {
            const std::string t = GetToken();
            if (t == ";")
                break;
            Check(t, '(');
            const int32_t x = integer();
            Expect(',');
            const int32_t y = integer();
            Expect(')');
            current->pins.emplace_back(x, y);
            ++(in ? current->inputs : current->outputs);
            if (PeekToken() == ",")
                GetToken();
        }
    };
    if (inputs) {
        part(true);
        const std::string next = PeekToken();
        if (next != "outputs" && next != "vystupy")
            return;
        GetToken();
    }
    part(false);
}

void TLibReader::aliasList()
{
    for (;;) {
        const std::string a = GetToken();
        if (a == ";")
            break;
        if (a == ",")
            continue;
        if (a.empty())
            Check(a, ';');
        // The module being redefined may keep its aliases.
        for (const auto& p : library_.prototypes())
            if (p.get() != redefined_ && p->answersTo(a))
                fail("Duplicite module alias:\"" + a + "\"");
        std::string preset;
        if (PeekToken() == "[") {
            GetToken();
            preset = bracketed('[', ']');
        }
        current->aliases.push_back({ a, preset });
    }
}

// ---------------------------------------------------------------- statements

void TLibReader::statement(std::string t)
{
    if (t == "description" || t == "popis") {
        description();
        return;
    }
    if (t == "debug") {
        if (current->debugSwitch >= 0)
            fail("Multiple DebugSwitch not allowed");
        declarators({}, DeclKind::Debug, 1, fmt::kDecimal, -1);
        return;
    }
    Qualifiers q;
    for (;; t = GetToken()) {
        if (t == "const")
            q.isConst = true;
        else if (t == "var")
            q.isVar = true;
        else if (t == "mutable")
            q.isMutable = true;
        else
            break;
    }
    if (t == "inherit") {
        Expect('(');
        const std::string from = GetToken();
        const int32_t input = itemOrFail(from, "Unknown item for inherit:");
        if (!current->items[std::size_t(input)].input)
            fail("Item for inherit is not input:" + from);
        Expect(')');
        declarators(q, DeclKind::Inherit, 0, fmt::kDecimal, input);
        return;
    }
    int32_t radix = fmt::kDecimal;
    for (const FormatWord& f : kFormats)
        if (f.word == t) {
            radix = f.radix;
            t = GetToken();
            break;
        }
    for (const TypeWord& type : kTypes)
        if (type.word == t) {
            declarators(q, DeclKind::Typed, type.size, type.sign == 0 ? type.fixed : type.sign * radix, -1);
            return;
        }
    if (!section(t))
        fail("Keyword expected");
}

bool TLibReader::section(const std::string& t)
{
    if (indexIn(kSectionKeywords, t) >= 0)
        codeSection(t);
    else if (t == "show")
        showSection();
    else if (indexIn(kEvents, t) >= 0)
        eventSection(t);
    else
        return false;
    return true;
}

void TLibReader::description()
{
    Expect('{');
    std::vector<std::string> text;
    std::string joined;
    for (std::string t = GetToken(); t != "}"; t = GetToken()) {
        Check(t, '>');
        text.push_back(GetRestOfLine());
        joined += text.back() + "\n";
    }
    Expect(';');
    current->description = std::move(text);
    current->hint = current->name + ":" + joined;
}

void TLibReader::declarators(const Qualifiers& q, DeclKind kind, int32_t size, int32_t format, int32_t inherit)
{
    for (;;) {
        std::string name = GetToken();
        const bool input = name == "*";
        if (input)
            name = GetToken();
        if (name.empty())
            Check(name, ';');

        TPrototypItem item(name, size, format);
        item.inherit = inherit;
        item.input = input;
        item.isConst = q.isConst;
        item.isVar = q.isVar;
        if (input) {
            if (itemIndex >= current->inputs)
                badDefinition = true;
            if (kind == DeclKind::Inherit)
                fail("Input " + name + " cannot inherit from another item");
            item.isMutable = q.isMutable;
        } else {
            if (itemIndex < current->inputs)
                badDefinition = true;
            if (!badDefinition) {
                if (q.isVar && int64_t(itemIndex) >= int64_t(current->inputs) + current->outputs)
                    fail("Parameter " + name + " can't be declared as var");
                if (q.isMutable)
                    fail("Item " + name + " cannot be mutable");
            }
        }
        if (kind == DeclKind::Debug) {
            if (current->debugSwitch >= 0)
                fail("Multiple DebugSwitch not allowed");
            current->debugSwitch = itemIndex;
        }
        current->items.push_back(std::move(item));

        std::string next;
        modifiers(current->items.back(), next);
        ++itemIndex;
        if (next == ";")
            return;
        if (next != ",")
            Check(next, ';');
    }
}

void TLibReader::modifiers(TPrototypItem& item, std::string& next)
{
    const int32_t index = itemIndex;
    for (;;) {
        next = GetToken();
        if (next.size() != 1)
            return;
        switch (next[0]) {
        case '=': {
            const int32_t v = Hodnota();
            if (current->debugSwitch == index && v != 0)
                fail("Init value for DebugSwitch not allowed (must be zero)");
            item.init = v;
            break;
        }
        case '<':
            item.low = Hodnota();
            Expect(',');
            item.high = Hodnota();
            Expect('>');
            break;
        case '[':
            if (item.input)
                fail("Array " + item.name + " of pointers is not allowed");
            item.array = Hodnota();
            Expect(']');
            break;
        case '$':
            if (item.input)
                fail("AbsAdr for input " + item.name + " is not allowed");
            item.address = Hodnota();
            break;
        case '@': {
            if (item.input)
                fail("Input " + item.name + " cannot be mapped");
            item.mapping = GetToken();
            if (item.mapping.empty())
                Check(item.mapping, ';');
            if (PeekToken() == "+") {
                GetToken();
                const int64_t offset = integer();
                if (offset + item.size < 0 || offset + item.size > 32)
                    fail("Invalid bit offset:" + std::to_string(offset + item.size));
                item.mapping += "+" + std::to_string(offset);
            }
            break;
        }
        case '(':
            itemAliases(item);
            break;
        case '/':
            current->upper = index;
            break;
        case '\\':
            current->lower = index;
            break;
        case '#':
            item.listed = false;
            if (PeekToken() == "debug") {
                GetToken();
                item.debugOnly = true;
            }
            break;
        case '!':
            if (GetToken() != "const") {
                next = token;
                return;
            }
            item.mustNotBeConst = true;
            if (PeekToken() == "(") {
                GetToken();
                item.forbiddenConst = Hodnota();
                Expect(')');
                item.mustNotBeConstWithValue = true;
            }
            break;
        default:
            return;
        }
    }
}

void TLibReader::itemAliases(TPrototypItem& item)
{
    for (;;) {
        const std::string a = GetToken();
        if (a == ")")
            return;
        if (a == ",")
            continue;
        if (a.empty())
            Check(a, ')');
        if (current->itemIndex(a) >= 0)
            fail("Duplicite item alias:\"" + a + "\"");
        std::string preset;
        if (PeekToken() == "(") {
            GetToken();
            preset = bracketed('(', ')');
        }
        item.aliases.push_back({ a, preset });
    }
}

void TLibReader::codeSection(const std::string& keyword)
{
    int32_t number = 0;
    if (PeekToken() == "(") {
        GetToken();
        const std::string t = GetToken();
        if (t != ")") {
            number = integer(t);
            Expect(')');
        }
    }
    Expect('{');
    std::vector<TCodeSection>& list = current->codeSections[std::size_t(indexIn(kSectionKeywords, keyword))];
    for (const TCodeSection& s : list)
        if (s.number == number)
            fail(keyword + "(" + std::to_string(number) + ") already declared");
    TCodeSection s;
    s.number = number;
    for (;;) {
        const std::string t = GetToken();
        if (t == "}")
            break;
        if (t.empty())
            fail("Konec souboru");
        s.lines.push_back(lines[std::size_t(lineIndex)]);
        ++lineIndex;
        column = 1;
    }
    Expect(';');
    list.push_back(std::move(s));
}

void TLibReader::showSection()
{
    OperatorScope scope(*this, kSectionOperators);
    Expect('(');
    const int32_t watched = itemOrFail(GetToken(), "Unknown item name:");
    Expect(')');
    for (std::string t = GetToken(); t != ";"; t = GetToken()) {
        Check(t, '{');
        TStatePicture state;
        state.item = watched;
        auto bound = [&](int32_t& value, int32_t& percentItem) {
            value = Hodnota();
            if (PeekToken() == "%") {
                GetToken();
                percentItem = itemOrFail(GetToken(), "Unknown item name:");
            }
        };
        bound(state.low, state.lowItem);
        std::string sep = GetToken();
        if (sep == ",") {
            bound(state.high, state.highItem);
            sep = GetToken();
        } else {
            state.high = state.low;
            state.highItem = state.lowItem;
        }
        Check(sep, ':');
        const std::string picture = GetToken();
        if (picture.empty())
            Check(picture, '}');
        if (PeekToken() == ",") {
            GetToken();
            state.dx = Hodnota();
            if (PeekToken() == ",") {
                GetToken();
                state.dy = Hodnota();
            }
        }
        Expect('}');
        if (picture[0] == '*') {
            TSymbolDrawing::draw(state.picture, picture, &current->symbol);
        } else {
            fs::path path = textPath(picture);
            if (path.is_relative() && !baseDir_.empty())
                path = baseDir_ / path;
            QImage loaded;
            if (!loaded.load(QString::fromStdU16String(path.u16string())))
                fail(std::string("Chyba při nahrávání "_w) + picture);
            state.picture = loaded.convertToFormat(QImage::Format_RGB32);
        }
        current->states.push_back(std::move(state));
    }
}

void TLibReader::eventSection(const std::string& keyword)
{
    OperatorScope scope(*this, kSectionOperators);
    TClickEvent ev;
    if (PeekToken() == "(") {
        GetToken();
        if (PeekToken2() == "=") {
            ev.condItem = itemOrFail(GetToken(), "Unknown item:");
            GetToken();
            if (PeekToken() == "<") {
                GetToken();
                ev.condLow = Hodnota();
                Expect(',');
                ev.condHigh = Hodnota();
                Expect('>');
            } else {
                ev.condLow = ev.condHigh = Hodnota();
            }
        }
        if (PeekToken() == ":") {
            GetToken();
            ev.left = Hodnota();
            Expect(',');
            ev.top = Hodnota();
            Expect(',');
            ev.right = Hodnota();
            Expect(',');
            ev.bottom = Hodnota();
        }
        Expect(')');
    }
    Expect('{');
    for (std::string t = GetToken(); t != "}"; t = GetToken()) {
        if (t.empty())
            Check(t, '}');
        ev.targets.push_back(itemOrFail(t, "Unknown item:"));
        Expect('=');
        std::string expr;
        for (std::string e = GetToken(); e != ";"; e = GetToken()) {
            if (e.empty())
                Check(e, ';');
            expr += e;
        }
        ev.expressions.push_back(expr);
    }
    Expect(';');
    std::vector<TClickEvent>* lists[] = { &current->click, &current->altClick, &current->ctrlClick, &current->shiftClick };
    lists[indexIn(kEvents, keyword)]->push_back(std::move(ev));
}

// ---------------------------------------------------------------- directory scan

// The entries of a directory sorted by name, so that every run reads the
// library in the same order. Raises std::filesystem errors.
std::vector<TLibReader::Entry> TLibReader::listDirectory(const fs::path& dir)
{
    std::vector<Entry> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        std::error_code ec;
        const bool isDir = e.is_directory(ec);
        entries.push_back({ e.path().filename().string(), e.path(), isDir && !ec });
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

void TLibReader::readDefFiles(const std::vector<Entry>& entries, bool skipModulesDef)
{
    for (const Entry& e : entries) {
        if (e.directory || !isDefFile(e.path))
            continue;
        if (skipModulesDef && equalsNoCase(e.name, kModulesDef))
            continue;
        readFile(e.path, pathText(e.path.filename()));
    }
}

void TLibReader::scanDirectory(const fs::path& dir)
{
    std::vector<Entry> entries;
    try {
        // A directory reached again through a link is not read twice.
        const fs::path canonical = fs::canonical(dir);
        if (!visited_.insert(canonical).second)
            return;
        entries = listDirectory(dir);
    } catch (const fs::filesystem_error&) {
        fail("Can't set directory " + pathText(dir));
    }
    readDefFiles(entries, false);
    for (const Entry& e : entries)
        if (e.directory)
            scanDirectory(e.path);
}

void TLibReader::scanStart(const fs::path& start)
{
    std::vector<Entry> entries;
    try {
        visited_.insert(fs::canonical(start));
        entries = listDirectory(start);
    } catch (const fs::filesystem_error&) {
        fail("Can't set directory " + pathText(start));
    }
    // "Modules.def" first; where the file system tells letter case apart, an
    // exact match is preferred to other spellings.
    const Entry* first = nullptr;
    for (const Entry& e : entries)
        if (!e.directory && equalsNoCase(e.name, kModulesDef) && (!first || e.name == kModulesDef))
            first = &e;
    if (first)
        readFile(first->path, pathText(first->path.filename()));
    readDefFiles(entries, true);
    for (const Entry& e : entries)
        if (e.directory)
            scanDirectory(e.path);
}

std::string TLibReader::loadLibrary(const fs::path& startDir)
{
    visited_.clear();
    try {
        scanStart(startDir);
    } catch (const Error& e) {
        return locatedError(e.message());
    } catch (const std::exception& e) {
        return locatedError(e.what());
    }
    library_.sortByName();
    return {};
}

std::string loadLibrary(TLibrary& library, const fs::path& startDir, TWarningSink* warnings, TProgressSink* progress)
{
    TLibReader reader(library, warnings, progress);
    return reader.loadLibrary(startDir);
}

} // namespace qx
