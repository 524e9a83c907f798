#pragma once
// The commands of quorix-cli. Each command lives in its own file and is
// listed once in the table of Commands.cpp.

#include <string>
#include <vector>

namespace qx::cli {

struct Command {
    const char* name;
    const char* summary; // one line for the command list
    const char* help;    // usage and options, printed by COMMAND --help
    int (*run)(const std::vector<std::string>& args);
    bool draws = true;   // needs fonts (module symbols): a GUI application
};

const std::vector<Command>& commands();

// Exit statuses.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int runEval(const std::vector<std::string>& args);
int runLib(const std::vector<std::string>& args);
int runPlc(const std::vector<std::string>& args);
int runAsm(const std::vector<std::string>& args);
int runUpg(const std::vector<std::string>& args);
int runCheck(const std::vector<std::string>& args);
int runFmt(const std::vector<std::string>& args);
int runEdit(const std::vector<std::string>& args);
int runDisasm(const std::vector<std::string>& args);
int runDownload(const std::vector<std::string>& args);
int runCompare(const std::vector<std::string>& args);
int runMonitor(const std::vector<std::string>& args);
int runUpgrade(const std::vector<std::string>& args);
int runCompile(const std::vector<std::string>& args);
int runInfo(const std::vector<std::string>& args);
int runExport(const std::vector<std::string>& args);
int runRender(const std::vector<std::string>& args);
int runPrint(const std::vector<std::string>& args);

} // namespace qx::cli
