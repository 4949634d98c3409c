// Runs our work and its anchor in turns, in one process, and prints both times and their ratio. The machine is
// shared: only the ratio of runs taken side by side means something, so each round runs both, alternating
// which goes first, and the spread of the per-round ratios is printed with their median.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// Seconds taken by one call.
inline double timed(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One figure of a benchmark's summary: its median over the rounds and its range; nothing when no round gave it.
inline void printSpread(const char *what, const std::vector<double> &values, const char *unit)
{
    if (values.empty())
        return;
    std::printf("  %-28s median %9.2f%s (%.2f to %.2f)\n", what, median(values), unit,
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
}

// ratio = anchor time / our time: 1.0 or more means at least as fast as the anchor. prepare, when given,
// runs untimed before every timed run (a fresh output folder, dropped caches).
struct Comparison
{
    std::string name;
    std::string anchorName;
    std::function<void()> anchor;
    std::function<void()> ours;
    std::function<void()> prepare = {};
};

inline void compare(const Comparison &c, int rounds)
{
    std::vector<double> anchorTimes, ourTimes, ratios;
    const auto run = [&c](const std::function<void()> &work) {
        if (c.prepare)
            c.prepare();
        return timed(work);
    };
    for (int round = 0; round < rounds; ++round) {
        double a = 0, o = 0;
        if (round % 2 == 0) {
            a = run(c.anchor);
            o = run(c.ours);
        } else {
            o = run(c.ours);
            a = run(c.anchor);
        }
        anchorTimes.push_back(a);
        ourTimes.push_back(o);
        ratios.push_back(a / o);
    }
    std::printf("%-40s anchor (%s) %9.2f ms   ours %9.2f ms   ratio %.2f (min %.2f, max %.2f, %d rounds)\n",
                c.name.c_str(), c.anchorName.c_str(), median(anchorTimes) * 1e3, median(ourTimes) * 1e3,
                median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), rounds);
    std::fflush(stdout);
}

// Runs a command with its standard output going to output, as a user would run it; its peak resident memory in
// KiB. Throws when it fails. A fork rather than posix_spawn: a child that shares this process's memory until it
// starts the command would be charged this process's own peak.
inline long runProcess(const std::vector<std::string> &args, const std::string &output = "/dev/null")
{
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + args.at(0) + (args.size() > 1 ? " " + args.at(1) : std::string()));
    return usage.ru_maxrss;
}

} // namespace bench
