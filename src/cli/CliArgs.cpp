#include "CliArgs.h"

namespace qx::cli {

CliArgs::CliArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                 const std::set<std::string>& flagOptions)
{
    bool onlyPositional = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyPositional || a.size() < 2 || a.rfind("--", 0) != 0) {
            positional_.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        if (a == "--help") {
            help_ = true;
            continue;
        }
        std::string name = a.substr(2);
        std::optional<std::string> inlineValue;
        if (auto eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        if (valueOptions.count(name)) {
            if (inlineValue) {
                options_.emplace(name, *inlineValue);
            } else {
                if (i + 1 >= args.size())
                    throw UsageError("option --" + name + " needs a value");
                options_.emplace(name, args[++i]);
            }
        } else if (flagOptions.count(name) && !inlineValue) {
            options_.emplace(name, "");
        } else {
            throw UsageError("unknown option --" + name);
        }
    }
}

bool CliArgs::has(const std::string& option) const
{
    return options_.count(option) != 0;
}

std::optional<std::string> CliArgs::value(const std::string& option) const
{
    auto range = options_.equal_range(option);
    if (range.first == range.second)
        return std::nullopt;
    return std::prev(range.second)->second;
}

std::vector<std::string> CliArgs::values(const std::string& option) const
{
    std::vector<std::string> out;
    auto range = options_.equal_range(option);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

std::optional<long> CliArgs::number(const std::string& option) const
{
    auto v = value(option);
    if (!v)
        return std::nullopt;
    try {
        std::size_t used = 0;
        long n = std::stol(*v, &used, 0);
        if (used != v->size())
            throw std::invalid_argument(*v);
        return n;
    } catch (const std::logic_error&) {
        throw UsageError("option --" + option + " needs a number, not '" + *v + "'");
    }
}

long CliArgs::numberIn(const std::string& option, long fallback, long low, long high) const
{
    const long v = number(option).value_or(fallback);
    if (v < low || v > high)
        throw UsageError("--" + option + " must lie from " + std::to_string(low) + " to " + std::to_string(high));
    return v;
}

} // namespace qx::cli
