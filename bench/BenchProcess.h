#pragma once
// Helpers of the benchmarks that compare whole processes: running a program
// with its output thrown away, timing it, and medians.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs argv[0] (looked up on PATH) with standard input and output on
// /dev/null; returns its wall-clock seconds, or a negative number when it
// could not start or did not exit with 0.
inline double runProcess(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the two commands alternately `runs` times each (so that the load of
// the machine falls on both alike) and gives their median seconds; false
// when either failed.
inline bool timePair(const std::vector<std::string>& ours, const std::vector<std::string>& theirs, int runs,
                     double& oursSeconds, double& theirsSeconds)
{
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        const double x = runProcess(ours), y = runProcess(theirs);
        if (x < 0 || y < 0) {
            std::fprintf(stderr, "failed: %s\n", (x < 0 ? ours : theirs).front().c_str());
            return false;
        }
        a.push_back(x);
        b.push_back(y);
    }
    oursSeconds = median(a);
    theirsSeconds = median(b);
    return true;
}

} // namespace bench
