#pragma once
// Command-line arguments of one quorix-cli command: options ("--name VALUE",
// "--name=VALUE", "--flag") and positional words, in their order.

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx::cli {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CliArgs {
public:
    // valueOptions take a value; flagOptions do not. Anything else starting
    // with "--" is a usage error. Raises UsageError.
    CliArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
            const std::set<std::string>& flagOptions);

    bool has(const std::string& option) const;
    std::optional<std::string> value(const std::string& option) const;
    // Every value of an option given more than once, in order.
    std::vector<std::string> values(const std::string& option) const;
    const std::vector<std::string>& positional() const { return positional_; }
    bool help() const { return help_; }

    // Parses an integer option (decimal or 0x hex); UsageError when malformed.
    std::optional<long> number(const std::string& option) const;
    // The same with a default, refused outside low..high.
    long numberIn(const std::string& option, long fallback, long low, long high) const;

private:
    std::multimap<std::string, std::string> options_;
    std::vector<std::string> positional_;
    bool help_ = false;
};

} // namespace qx::cli
