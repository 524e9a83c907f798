// quorix-sim: a simulated Dravik controller on a pseudo-terminal or a
// serial device, for working and testing without hardware.

#include "TSimController.h"
#include "TSimOptions.h"
#include "TSimServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

int stopPipe[2] = { -1, -1 };

void onSignal(int)
{
    const char c = 0;
    [[maybe_unused]] ssize_t w = ::write(stopPipe[1], &c, 1);
}

// Replaces what is at path only when it is a symbolic link already.
bool makeLink(const std::string& target, const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "quorix-sim: %s exists and is not a symbolic link\n", path.c_str());
            return false;
        }
        ::unlink(path.c_str());
    }
    if (::symlink(target.c_str(), path.c_str()) != 0) {
        std::perror(("quorix-sim: cannot link " + path).c_str());
        return false;
    }
    return true;
}

bool dumpFlash(qx::sim::TSimController& controller, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    for (auto flash : { controller.codeFlash(), controller.dataFlash() })
        ok = ok && std::fwrite(flash.data(), 1, flash.size(), f) == flash.size();
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        std::perror(("quorix-sim: cannot write " + path).c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace qx::sim;
    TSimOptions options;
    try {
        options = TSimOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "quorix-sim: " << e.what() << "\n\n" << TSimOptions::usage();
        return 2;
    }
    if (options.help) {
        std::cout << TSimOptions::usage();
        return 0;
    }

    if (pipe(stopPipe) != 0) {
        std::perror("quorix-sim: pipe");
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    TSimController controller(uint8_t(options.pbaddr), options.idText);
    controller.setFast(options.fast);
    for (const std::string& input : options.inputs)
        controller.runtime().setInput(input);
    TSimServer server(controller, options);
    std::string path;
    try {
        path = server.open();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorix-sim: %s\n", e.what());
        return 1;
    }
    if (!options.link.empty() && !makeLink(path, options.link))
        return 1;
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);

    int status = server.run(stopPipe[0]);
    if (!options.link.empty())
        ::unlink(options.link.c_str());
    if (!options.flashDump.empty() && !dumpFlash(controller, options.flashDump))
        status = 1;
    return status;
}
