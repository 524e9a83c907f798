// The user-block export: the definition text line by line, then the symbol.

#include "BlockExport.h"

#include "BlockSymbol.h"
#include "ContributionCode.h"
#include "Cp1250.h"
#include "Error.h"
#include "FragmentOrder.h"
#include "TCompilation.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TOdkaz.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TPrototyp.h"
#include "TSchema.h"
#include "TTokens.h"
#include "TextFile.h"

#include <QFile>

#include <algorithm>
#include <fstream>

namespace qx {

namespace {

constexpr std::string_view kNotCompiled = "Nutno nejdříve provést kompilaci (Ctrl+F9)"_w;
constexpr std::string_view kGroupLine = "skupina Uživatelské{"_w;
constexpr std::string_view kDifferentTargets = "Nelze vytvořit prvek závislý na různém HW"_w;
constexpr std::string_view kUnboundInput = "Nezapojené vstupní návěští bez přezdívky"_w;
constexpr std::string_view kUnboundOutput = "Nezapojené výstupní návěští bez přezdívky"_w;
constexpr std::string_view kUnknownFormat = "Neznámý formát"_w;
constexpr std::string_view kUnknownSize = "Neznámá velikost"_w;
constexpr std::string_view kNoPin = "Nevede do pinu";
constexpr std::string_view kUnknownItem = "Neznámý item:"_w;
constexpr std::string_view kMissingTarget = "Chybí cílový operand:"_w;
constexpr std::string_view kBadWire = "Vadný "_w;
constexpr std::string_view kBadFileName = "Název bloku nemůže být jménem souboru:"_w;
constexpr std::string_view kCannotWrite = "Nelze zapsat "_w;
constexpr std::string_view kSaved = "Uživatelský blok "_w;
constexpr std::string_view kSavedEnd = " uložen."_w;

struct Constraints {
    std::string target;
    bool unique = false;
    bool rare = false;
    std::vector<std::string> globalExclude, globalDemand, localExclude, localDemand;
};

void addOnce(std::vector<std::string>& list, const std::string& entry)
{
    if (std::find(list.begin(), list.end(), entry) == list.end())
        list.push_back(entry);
}

Constraints gather(const TProjekt& project)
{
    Constraints c;
    for (const auto& sheet : project.sheets)
        for (const auto& element : sheet->elements) {
            const TPrototyp& p = *element->prototype;
            if (!p.target.empty()) {
                if (c.target.empty())
                    c.target = p.target;
                else if (c.target != p.target)
                    throw Error(std::string(kDifferentTargets));
            }
            if (p.unique) {
                addOnce(c.globalExclude, element->Name());
                c.unique = true;
            }
            if (p.rare) {
                addOnce(c.localExclude, element->Name());
                c.rare = true;
            }
            for (const std::string& name : p.globalDemand)
                addOnce(c.globalDemand, name);
            for (const std::string& name : p.localDemand)
                addOnce(c.localDemand, name);
        }
    return c;
}

void writeConstraints(const Constraints& c, std::vector<std::string>& out)
{
    if (!c.target.empty())
        out.push_back("  target " + c.target + ";");
    if (c.unique)
        out.push_back("  unique;");
    else if (c.rare)
        out.push_back("  rare;");
    const std::pair<const char*, const std::vector<std::string>*> lists[] = {
        { "  global exclude", &c.globalExclude },
        { "  global demand", &c.globalDemand },
        { "  local exclude", &c.localExclude },
        { "  local demand", &c.localDemand },
    };
    for (const auto& [header, list] : lists) {
        if (list->empty())
            continue;
        out.push_back(header);
        for (const std::string& entry : *list)
            out.push_back("   " + entry);
        out.push_back("  ;");
    }
}

// D(label, marked): the declaration of an interface label. A signed bit is
// declared "bit": the module reader has no signed one-bit type, and one bit
// reads the same either way.
std::string declaration(const TOdkaz& label, bool marked)
{
    const int32_t size = label.SignalSize();
    const int32_t format = label.SignalFormat();
    const bool isSigned = format < 0;
    std::string text;
    bool fixed = false;
    if (size > 1) {
        switch (std::abs(format)) {
        case 2: text += "bin "; break;
        case 10: break;
        case 16: text += "hex "; break;
        case 60: text += "time "; break;
        case 1000: text += "fixed "; fixed = true; break;
        default: throw Error(std::string(kUnknownFormat));
        }
    }
    if (!fixed) {
        switch (size) {
        case 1: text += "bit "; break;
        case 8: text += isSigned ? "char " : "byte "; break;
        case 16: text += isSigned ? "short " : "word "; break;
        case 32: text += isSigned ? "long " : "dword "; break;
        default: throw Error(std::string(kUnknownSize));
        }
    }
    if (marked)
        text += "*";
    text += quoteIfNeeded(label.alias);
    if (const int32_t value = label.SignalValue(); value != 0)
        text += "=" + std::to_string(value);
    return text;
}

struct Interface {
    std::vector<TOdkaz*> inputs, outputs, underscores;
};

Interface interfaceLabels(const TProjekt& project)
{
    Interface labels;
    for (TOdkaz* link : project.links.sources) {
        const std::string name = link->Name();
        // Constants (numbers, expressions) have no definition either; they
        // are not labels.
        if (link->target || name.empty() || !TOdkaz::IsIdentStart(name.front()))
            continue;
        if (link->alias.empty())
            throw Error(std::string(kUnboundInput));
        (name.front() == '_' ? labels.underscores : labels.inputs).push_back(link);
    }
    for (TOdkaz* link : project.links.definitions) {
        if (link->incoming.empty() && link->alias.empty())
            throw Error(std::string(kUnboundOutput));
        if (!link->alias.empty())
            labels.outputs.push_back(link);
    }
    return labels;
}

// An item's declaration for the block. Every item of the project is an
// internal item there, where the module reader refuses "var" (it is for
// outputs whose pin may stay unwired); the qualifier is dropped.
std::string internalDeclaration(const TItem& item)
{
    std::string text = item.DeclarationText();
    for (std::string_view prefix : { "const var ", "var " }) {
        if (text.rfind(prefix, 0) == 0) {
            text.erase(prefix.size() - 4, 4);
            break;
        }
    }
    return text;
}

// The first pin in the tree of objects feeding into `object`, depth first.
const TPin* pinReached(const TBod& object)
{
    for (const TBod* from : object.incoming) {
        if (const TPin* pin = from->AsPin())
            return pin;
        if (const TPin* pin = pinReached(*from))
            return pin;
    }
    return nullptr;
}

void writeItems(const TProjekt& project, const Interface& labels, std::vector<std::string>& out)
{
    for (const TOdkaz* input : labels.inputs)
        out.push_back("  " + declaration(*input, true) + ";");
    for (const TOdkaz* output : labels.outputs) {
        const TBod* end = output->target ? chainEnd(output->target) : nullptr;
        const TPin* pin = end ? end->AsPin() : nullptr;
        if (!pin || !pin->item)
            throw Error(std::string(kNoPin));
        out.push_back("  " + declaration(*output, false) + "@" + quoteIfNeeded(pin->item->ReferenceName()) + ";");
    }
    // An underscore label feeds input pins only, and those inputs refer to
    // the label's alias: mapping the label onto the bound item of such a pin
    // would map it onto itself. It is declared as an item of the block of
    // its own (a parameter the inputs read), once a pin is reached from it.
    for (const TOdkaz* label : labels.underscores) {
        if (!pinReached(*label))
            throw Error(std::string(kNoPin));
        out.push_back("  " + declaration(*label, false) + ";");
    }
    for (const auto& sheet : project.sheets)
        for (const auto& element : sheet->elements)
            for (const auto& item : element->items)
                if (!item->Input() || !item->pin || !item->pin->target)
                    out.push_back("  " + internalDeclaration(*item));
}

bool nameLike(const std::string& written)
{
    return !written.empty() && (isIdentChar(written.front()) || written.front() == '"');
}

// The fragment with its item names turned into the block's reference names.
void rewrite(const TGrafPrvek& element, const std::vector<std::string>& lines, std::vector<std::string>& out)
{
    TTokens tokens(lines);
    tokens.lineEndTokens = true;
    std::vector<std::string> line; // written tokens of the current line
    // A label stands at the start of its line; an instruction is indented by
    // a tab and its mnemonic (a directive's dots included) is followed by a
    // tab; two adjacent names of the operands are separated by a space.
    const auto flush = [&] {
        if (line.empty())
            return;
        std::string text;
        std::size_t i = 0;
        if (line.size() >= 2 && line[1] == ":" && nameLike(line[0])) {
            text = line[0] + ":";
            i = 2;
        }
        if (i < line.size()) {
            text += "\t";
            bool dot = true;
            for (; i < line.size() && (line[i] == "." || (dot && nameLike(line[i]))); ++i) {
                dot = line[i] == ".";
                text += line[i];
            }
            if (i < line.size())
                text += "\t";
            for (std::size_t first = i; i < line.size(); ++i) {
                if (i > first && nameLike(line[i - 1]) && nameLike(line[i]))
                    text += " ";
                text += line[i];
            }
        }
        out.push_back(text);
        line.clear();
    };
    for (;;) {
        const std::string token = tokens.GetToken();
        if (token.empty() && tokens.atEnd())
            break;
        if (token == TTokens::kLineEnd) {
            flush();
            continue;
        }
        if (token.size() > 1 && token.front() == '_') {
            const TItem* item = element.FindItem(token.substr(1));
            if (!item)
                throw Error(std::string(kUnknownItem) + token);
            const TBod* net = item->pin && item->pin->target ? chainEnd(item->pin) : nullptr;
            if (item->Input() && net && net->SignalSize() != item->Size())
                line.push_back("<" + std::to_string(item->Size()) + ">");
            line.push_back(quoteIfNeeded("_" + item->ReferenceName()));
        } else if (const TItem* item = token.empty() ? nullptr : element.FindItem(token)) {
            line.push_back(quoteIfNeeded(item->ReferenceName()));
        } else {
            line.push_back(quoteIfNeeded(token));
        }
    }
    flush();
}

std::string locationOf(const TSchema& sheet, const TGrafPrvek& element, std::string_view caption, int32_t order)
{
    return sheet.name + ":" + element.Name() + ":" + std::string(caption) + "(" + std::to_string(order) + ")";
}

void fragmentLines(const std::string& location, std::vector<std::string>& out)
{
    out.push_back(";" + location);
    out.push_back("#begin");
}

struct SectionKindText {
    TSectionKind kind;
    std::string_view keyword;
    std::string_view caption;
};

constexpr SectionKindText kAscending[] = {
    { TSectionKind::Init, "init", "Init" },
    { TSectionKind::Do1ms, "do1ms", "Do1ms" },
    { TSectionKind::NoStep, "nostep", "NoStep" },
    { TSectionKind::Load, "load", "Load" },
};

void writeSections(TProjekt& project, std::vector<std::string>& out)
{
    for (const SectionKindText& kind : kAscending) {
        FragmentVisitor visit;
        visit.orderStart = [&](int32_t order) {
            out.push_back("  " + std::string(kind.keyword) + "(" + std::to_string(order) + "){");
        };
        visit.sheetStart = [&](std::size_t s, int32_t) {
            if (kind.kind != TSectionKind::Init)
                return;
            if (const TBod* wire = faultyWire(*project.sheets[s]))
                throw Error(std::string(kBadWire) + wire->KindName().substr(1));
        };
        visit.fragment = [&](TSchema& sheet, TGrafPrvek& element, int32_t order, const TCodeSection& code) {
            fragmentLines(locationOf(sheet, element, kind.caption, order), out);
            rewrite(element, code.lines, out);
        };
        visit.orderEnd = [&](int32_t) { out.push_back("  };"); };
        forEachFragment(project, kind.kind, 0, false, visit);
    }

    out.push_back("  run(0){");
    RunZeroVisitor zero;
    zero.fragment = [&](TSchema& sheet, TGrafPrvek& element, const TCodeSection& code) {
        fragmentLines(locationOf(sheet, element, "Run", 0), out);
        rewrite(element, code.lines, out);
    };
    zero.contribution = [&](TSchema& sheet, TOdkaz& link) {
        fragmentLines(sheet.name + ":Label(" + link.Name() + "):Run", out);
        if (!link.definition)
            throw Error(std::string(kMissingTarget) + link.Name());
        GenerateContributionCode(link, out, ContributionMode::Export);
    };
    forEachRunZero(project, zero);
    out.push_back("  };");

    const auto ordered = [&](TSectionKind kind, std::string_view keyword, std::string_view caption, int32_t first,
                             bool descending) {
        FragmentVisitor visit;
        visit.orderStart = [&](int32_t order) {
            out.push_back("  " + std::string(keyword) + "(" + std::to_string(order) + "){");
        };
        visit.fragment = [&](TSchema& sheet, TGrafPrvek& element, int32_t order, const TCodeSection& code) {
            fragmentLines(locationOf(sheet, element, caption, order), out);
            rewrite(element, code.lines, out);
        };
        visit.orderEnd = [&](int32_t) { out.push_back("  };"); };
        forEachFragment(project, kind, first, descending, visit);
    };
    ordered(TSectionKind::Run, "run", "Run", 1, false);
    ordered(TSectionKind::Store, "store", "Store", 0, true);
}

std::vector<std::string> aliases(const std::vector<TOdkaz*>& labels)
{
    std::vector<std::string> texts;
    for (const TOdkaz* label : labels)
        texts.push_back(label->alias);
    return texts;
}

} // namespace

TBlock Export(TProjekt& project)
{
    if (!project.compiled)
        throw Error(std::string(kNotCompiled));
    project.links.Sort();
    for (const auto& sheet : project.sheets)
        sheet->SortElements();

    TBlock block;
    block.name = project.name;
    std::vector<std::string>& out = block.lines;
    out.push_back(std::string(kGroupLine));
    out.push_back(" prvek " + quoteIfNeeded(project.name) + "{");
    writeConstraints(gather(project), out);
    const Interface labels = interfaceLabels(project);
    writeItems(project, labels, out);
    writeSections(project, out);
    out.push_back(" };");
    out.push_back("};");
    block.symbol = drawBlockSymbol(project.name, aliases(labels.inputs), aliases(labels.outputs));
    return block;
}

std::filesystem::path userBlockDir(const std::filesystem::path& startDir) { return startDir / "library" / "users"; }

TBlockExportResult ExportBlock(TProjekt& project, const std::filesystem::path& dir)
{
    TBlockExportResult result;
    const bool wasCompiled = project.compiled;
    try {
        TImages scratch;
        TCompilation compilation(project, scratch);
        compilation.setBlockMode(true);
        std::string error = compilation.Compile();
        TBlock block;
        if (error.empty()) {
            try {
                block = Export(project);
            } catch (const Error& e) {
                error = e.message();
            }
        }
        project.compiled = wasCompiled;
        if (!error.empty()) {
            result.message = error;
            return result;
        }
        // The name becomes a file name: it must name a file in `dir`.
        const std::string& file = block.name;
        if (file.empty() || file == "." || file == ".." || file.find_first_of("/\\") != std::string::npos)
            throw Error(std::string(kBadFileName) + file);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        result.definition = dir / std::filesystem::u8path(toUnicode(file).toStdString() + ".def");
        result.bitmap = dir / std::filesystem::u8path(toUnicode(file).toStdString() + ".bmp");
        const auto pathName = [](const std::filesystem::path& path) {
            return fromUnicode(QString::fromStdString(path.string()));
        };
        bool written = false;
        {
            std::ofstream stream(result.definition, std::ios::binary | std::ios::trunc);
            stream << joinLines(block.lines);
            written = bool(stream.flush());
        }
        if (!written || !block.symbol.save(QString::fromStdString(result.bitmap.string()), "BMP")) {
            const std::string failed = pathName(written ? result.bitmap : result.definition);
            std::filesystem::remove(result.definition, ec);
            std::filesystem::remove(result.bitmap, ec);
            throw Error(std::string(kCannotWrite) + failed);
        }
        result.ok = true;
        result.message = std::string(kSaved) + quoteIfNeeded(block.name) + std::string(kSavedEnd);
    } catch (const Error& e) {
        project.compiled = wasCompiled;
        result.ok = false;
        result.message = e.message();
    }
    return result;
}

} // namespace qx
