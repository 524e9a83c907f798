#pragma once
// The commands of quorix-cli. Each command lives in its own file and is
// listed once: in the table of CoreCommands.cpp when it needs no Qt
// application (quorix-cli runs those itself), else in Commands.cpp (run by
// quorix-cli-qt, which quorix-cli hands every other command to).

#include <string>
#include <vector>

namespace qx::cli {

// The Qt application a command needs. Module symbols are drawn with fonts,
// which need a GUI application (no window system is needed for that).
enum class Application {
    None, // plain C++: runs in quorix-cli without loading Qt
    Core, // event loop, threads, serial ports
    Gui,  // fonts
};

struct Command {
    const char* name;
    const char* summary; // one line for the command list
    const char* help;    // usage and options, printed by COMMAND --help
    int (*run)(const std::vector<std::string>& args);
    Application application = Application::Gui;
};

// Every command, in the order of the command list.
const std::vector<Command>& commands();
// The commands with Application::None.
const std::vector<Command>& coreCommands();
const Command* findCommand(const std::vector<Command>& table, const std::string& name);

// Runs a command's --help or the command itself, turning errors into
// messages and exit statuses.
int runCommand(const Command& command, const std::vector<std::string>& args);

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
