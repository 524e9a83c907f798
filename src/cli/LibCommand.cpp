#include "CliArgs.h"
#include "Commands.h"
#include "Console.h"

#include "Cp1250.h"
#include "Error.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TWorkspace.h"
#include "TWarningSink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

namespace qx::cli {

namespace {

class ConsoleWarnings : public TWarningSink {
public:
    void warning(const std::string& text) override { printWarning(text); }
};

QString u(const std::string& text) { return toUnicode(text); }

QJsonArray texts(const std::vector<std::string>& list)
{
    QJsonArray a;
    for (const std::string& s : list)
        a.append(u(s));
    return a;
}

QJsonArray aliases(const std::vector<TAlias>& list)
{
    QJsonArray a;
    for (const TAlias& alias : list)
        a.append(QJsonObject { { "name", u(alias.name) }, { "preset", u(alias.preset) } });
    return a;
}

// A limit as it is compared: unsigned for a non-negative format code.
QJsonValue limit(int32_t value, int32_t format)
{
    return format >= 0 ? QJsonValue(double(uint32_t(value))) : QJsonValue(value);
}

QJsonObject itemJson(const TPrototypItem& it)
{
    return QJsonObject {
        { "name", u(it.name) }, { "aliases", aliases(it.aliases) }, { "size", it.size }, { "format", it.format },
        { "low", limit(it.low, it.format) }, { "high", limit(it.high, it.format) }, { "init", it.init },
        { "input", it.input }, { "const", it.isConst }, { "var", it.isVar }, { "mutable", it.isMutable },
        { "inherit", it.inherit }, { "array", it.array }, { "address", it.address }, { "mapping", u(it.mapping) },
        { "listed", it.listed }, { "debugOnly", it.debugOnly }, { "mustNotBeConst", it.mustNotBeConst },
        { "mustNotBeConstWithValue", it.mustNotBeConstWithValue }, { "forbiddenConst", it.forbiddenConst },
    };
}

QJsonObject moduleJson(const TPrototyp& p)
{
    QJsonArray pins;
    for (const QPoint& pt : p.pins)
        pins.append(QJsonArray { pt.x(), pt.y() });
    QJsonArray items;
    for (const TPrototypItem& it : p.items)
        items.append(itemJson(it));
    QJsonObject sections;
    for (int k = 0; k < kSectionKinds; ++k) {
        QJsonArray numbers;
        for (const TCodeSection& s : p.codeSections[std::size_t(k)])
            numbers.append(s.number);
        sections.insert(QString::fromLatin1(kSectionKeywords[std::size_t(k)].data(),
                                            qsizetype(kSectionKeywords[std::size_t(k)].size())),
                        numbers);
    }
    return QJsonObject {
        { "name", u(p.name) }, { "group", u(p.group) }, { "version", p.version }, { "aliases", aliases(p.aliases) },
        { "unique", p.unique }, { "rare", p.rare }, { "target", u(p.target) },
        { "globalExclude", texts(p.globalExclude) }, { "globalDemand", texts(p.globalDemand) },
        { "localExclude", texts(p.localExclude) }, { "localDemand", texts(p.localDemand) },
        { "inputs", p.inputs }, { "outputs", p.outputs }, { "params", p.params }, { "pins", pins },
        { "items", items }, { "upper", p.upper }, { "lower", p.lower }, { "debugSwitch", p.debugSwitch },
        { "sections", sections }, { "symbol", u(p.symbolName) },
        { "width", p.symbol.width() }, { "height", p.symbol.height() },
        { "description", texts(p.description) }, { "states", qsizetype(p.states.size()) },
        { "clicks", qsizetype(p.click.size() + p.altClick.size() + p.ctrlClick.size() + p.shiftClick.size()) },
    };
}

} // namespace

int runLib(const std::vector<std::string>& raw)
{
    CliArgs args(raw, { "dir" }, { "json" });
    if (!args.positional().empty())
        throw UsageError("lib takes no positional arguments");
    const std::filesystem::path dir = args.has("dir") ? textPath(argText(*args.value("dir")))
                                                      : TWorkspace::installed().startDir(std::filesystem::current_path());

    TLibrary library;
    ConsoleWarnings warnings;
    const std::string error = loadLibrary(library, dir, &warnings);
    if (!error.empty())
        throw Error(error);

    if (args.has("json")) {
        QJsonArray modules;
        for (const auto& p : library.prototypes())
            modules.append(moduleJson(*p));
        writeRaw(QJsonDocument(modules).toJson(QJsonDocument::Indented).toStdString());
        return kOk;
    }
    for (const auto& p : library.prototypes())
        printLine(p->name + "  group=" + p->group + " version=" + std::to_string(p->version) + " inputs="
                  + std::to_string(p->inputs) + " outputs=" + std::to_string(p->outputs) + " params="
                  + std::to_string(p->params));
    return kOk;
}

} // namespace qx::cli
