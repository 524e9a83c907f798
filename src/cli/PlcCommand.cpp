#include "CliArgs.h"
#include "Commands.h"
#include "Console.h"
#include "TransferRun.h"

#include "Cp1250.h"
#include "Error.h"
#include "TComPort.h"
#include "TLinkState.h"
#include "TPlc.h"
#include "TTokens.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstring>
#include <cstdio>
#include <functional>
#include <map>

namespace qx::cli {

namespace {

int64_t valueOf(const std::string& word, const std::string& what)
{
    try {
        return evaluate(argText(word));
    } catch (const Error& e) {
        throw UsageError(what + " '" + word + "': " + toUtf8(e.message()));
    }
}

std::string statusText(const TStatusBlock& s)
{
    return TLinkState::StatusText(s);
}

void printConfig(const TPlcConfig& c)
{
    printLine("Delay=" + std::to_string(c.Delay));
    printLine("Comspeed=" + std::to_string(c.Comspeed));
    printLine("Loop=" + std::to_string(c.Loop));
    printLine("PBaddr=" + std::to_string(c.PBaddr));
    printLine("StartUp=" + std::to_string(c.StartUp));
}

int setConfig(TPlc& plc, const std::vector<std::string>& pairs)
{
    if (pairs.empty())
        throw UsageError("set-config needs at least one KEY=VALUE");
    using Field = int TPlcConfig::*;
    static const std::array<std::pair<const char*, Field>, 5> fields = { {
        { "Delay", &TPlcConfig::Delay },
        { "Comspeed", &TPlcConfig::Comspeed },
        { "Loop", &TPlcConfig::Loop },
        { "PBaddr", &TPlcConfig::PBaddr },
        { "StartUp", &TPlcConfig::StartUp },
    } };
    std::vector<std::pair<Field, int64_t>> changes;
    for (const std::string& pair : pairs) {
        auto eq = pair.find('=');
        const std::string key = pair.substr(0, eq);
        auto f = std::find_if(fields.begin(), fields.end(), [&](const auto& f) {
            return std::equal(key.begin(), key.end(), f.first, f.first + std::strlen(f.first),
                              [](char a, char b) { return std::tolower(a) == std::tolower(b); });
        });
        if (eq == std::string::npos || f == fields.end())
            throw UsageError("set-config takes Delay, Comspeed, Loop, PBaddr or StartUp as KEY=VALUE, not '" + pair + "'");
        changes.emplace_back(f->second, valueOf(pair.substr(eq + 1), key));
    }
    // Keys not given keep the controller's values.
    TPlcConfig config;
    if (!plc.readConfig(config))
        throw Error(std::string(plcText::kReadFailed));
    for (auto [field, value] : changes)
        config.*field = int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    const TPlcConfig sent = config.clamped();
    for (const auto& [name, field] : fields)
        if (sent.*field != config.*field)
            printWarning(std::string(name) + " " + std::to_string(config.*field) + " is sent as "
                         + std::to_string(sent.*field));
    if (!plc.writeConfig(config))
        throw Error(std::string(plcText::kConfigNotConfirmed));
    printLine(plcText::kConfigWritten);
    return kOk;
}

int writeValue(TPlc& plc, const CliArgs& args, const std::vector<std::string>& words)
{
    if (words.size() != 2)
        throw UsageError("write needs ADDR and VALUE");
    const std::string& addr = words[0];
    auto dot = addr.find('.');
    const int64_t byte = valueOf(addr.substr(0, dot), "address");
    const int64_t value = valueOf(words[1], "value");
    TRamArea ram;
    if (dot != std::string::npos) {
        if (args.has("size"))
            throw UsageError("--size does not go with a bit address BYTE.BIT");
        const int64_t bit = valueOf(addr.substr(dot + 1), "bit number");
        if (bit < 0 || bit > 7)
            throw UsageError("the bit number of '" + addr + "' must lie from 0 to 7");
        plc.writeBit(ram, byte * 8 + bit, value);
    } else {
        const long size = args.number("size").value_or(16);
        if (size != 8 && size != 16 && size != 32)
            throw UsageError("--size must be 8, 16 or 32");
        plc.write(TRamWritePlan::sized(ram, int(size), byte * 8, value));
    }
    printLine(statusText(plc.status()));
    return kOk;
}

} // namespace

int runPlc(const std::vector<std::string>& raw)
{
    CliArgs args(raw, { "port", "baud", "parity", "timeout", "pbda", "pbsa", "size" }, {});
    const auto& words = args.positional();
    if (words.empty())
        throw UsageError("plc needs an action: id, config, set-config or write");
    const std::string action = words[0];
    if (action != "id" && action != "config" && action != "set-config" && action != "write")
        throw UsageError("unknown action '" + action + "'");
    if ((action == "id" || action == "config") && words.size() != 1)
        throw UsageError(action + " takes no arguments");
    TComPort& com = TComPort::instance();
    PortCloser closer { com };
    TPlcSettings settings = openTransferPort(args, com);
    TPlc plc(com, settings);
    const std::vector<std::string> rest(words.begin() + 1, words.end());

    if (action == "id") {
        std::string idText, projectId;
        if (!plc.readIdText(idText) || !plc.readProjectId(projectId))
            throw Error(std::string(plcText::kReadFailed));
        printLine(idText);
        printLine("Projekt: " + TPlc::shownProjectId(projectId));
        return kOk;
    }
    if (action == "config") {
        TPlcConfig config;
        if (!plc.readConfig(config))
            throw Error(std::string(plcText::kReadFailed));
        printConfig(config);
        return kOk;
    }
    if (action == "set-config")
        return setConfig(plc, rest);
    return writeValue(plc, args, rest);
}

} // namespace qx::cli
