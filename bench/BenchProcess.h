#pragma once
// Helpers of the benchmarks that compare whole processes: running a program
// with its output thrown away, timing it, and medians. Times are processor
// time (user and system), which the other work of a busy machine disturbs far
// less than the clock.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace bench {

// Processor seconds of the calling thread so far.
inline double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs argv[0] (looked up on PATH) with standard input and output on
// /dev/null; returns its processor seconds (user and system), or a negative
// number when it could not start or did not exit with 0.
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
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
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
