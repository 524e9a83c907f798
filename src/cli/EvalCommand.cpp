#include "CliArgs.h"
#include "Commands.h"
#include "Console.h"

#include "Cp1250.h"
#include "Error.h"
#include "TTokens.h"

#include <map>

namespace qx::cli {

int runEval(const std::vector<std::string>& raw)
{
    CliArgs args(raw, { "name" }, {});
    if (args.positional().empty())
        throw UsageError("eval needs at least one expression");

    std::map<std::string, int32_t> names;
    for (const std::string& pair : args.values("name")) {
        auto eq = pair.find('=');
        if (eq == std::string::npos || eq == 0)
            throw UsageError("--name needs NAME=VALUE, not '" + pair + "'");
        names[argText(pair.substr(0, eq))] = evaluate(argText(pair.substr(eq + 1)));
    }

    NameResolver resolver;
    if (args.has("name"))
        resolver = [&names](const std::string& name) {
            auto it = names.find(name);
            if (it == names.end())
                throw Error(std::string("TTokens::Hodnota: Neznámé jméno:"_w) + name);
            return it->second;
        };

    for (const std::string& expr : args.positional())
        printLine(std::to_string(resolver ? evaluate(argText(expr), resolver) : evaluate(argText(expr))));
    return kOk;
}

} // namespace qx::cli
