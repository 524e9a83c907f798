#pragma once
// quorix-sim as a child process of a test: started with the given options,
// its line's path taken from the first line it prints, stopped with SIGTERM.
//
// Started with fork and exec rather than QProcess: Qt starts programs with a
// vfork-like clone that ThreadSanitizer cannot follow, after which it loses
// track of the parent's locks.

#include <QStringList>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qx::test {

class SimProcess {
public:
    static constexpr int kStartMs = 30000;

    explicit SimProcess(const QStringList& args)
    {
        std::vector<std::string> words { QUORIX_SIM };
        for (const QString& a : args)
            words.push_back(a.toStdString());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // no simulator outlives a test that died
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        // The first line: the path of the line.
        char c;
        pollfd p { out[0], POLLIN, 0 };
        while (poll(&p, 1, kStartMs) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
            path_ += c;
        close(out[0]);
    }

    ~SimProcess() { stop(); }

    const std::string& path() const { return path_; }
    pid_t pid() const { return pid_; }

    // SIGTERM; the exit code (-1 when it did not end normally).
    int stop()
    {
        if (pid_ <= 0)
            return status_;
        kill(pid_, SIGCONT); // in case a test left it paused
        kill(pid_, SIGTERM);
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
        pid_t done;
        while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (done == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        status_ = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::string path_;
    int status_ = -1;
};

} // namespace qx::test
