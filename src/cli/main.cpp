// quorix-cli: the headless tool. Runs the commands that need no Qt
// application itself (CoreCommands.cpp), so that they start as fast as a
// plain program, and hands every other command, the command list and unknown
// names to quorix-cli-qt with the same arguments.

#include "Commands.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

using namespace qx::cli;

namespace {

namespace fs = std::filesystem;

// quorix-cli-qt beside this program, in the build tree as where installed
// (it finds the workspace relative to itself as every program here does);
// without /proc, beside the path this program was started by (or on PATH).
fs::path qtProgram(const char* argv0)
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::path(argv0) : self).parent_path() / "quorix-cli-qt";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2)
        if (const Command* command = findCommand(coreCommands(), argv[1]))
            return runCommand(*command, std::vector<std::string>(argv + 2, argv + argc));
    const fs::path path = qtProgram(argv[0]);
    const std::string program = path.string();
#ifdef _WIN32
    // No exec that replaces the process: run it and pass its exit status on.
    if (const intptr_t status = _spawnv(_P_WAIT, program.c_str(), argv); status != -1)
        return int(status);
#else
    if (path.has_parent_path())
        execv(program.c_str(), argv);
    else
        execvp(program.c_str(), argv); // started through PATH: the other one is there too
#endif
    std::cerr << "quorix-cli: cannot start " << program << ": " << std::strerror(errno) << '\n';
    return kFailed;
}
