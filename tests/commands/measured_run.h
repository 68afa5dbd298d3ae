#pragma once
// korridon-map run in a child of its own, for tests that hold its memory to a bound: the kernel
// reports the child's resident peak. A forked child starts with the test process's resident
// pages, so a test measures its floor (a run that does nothing, such as --version) the same way
// in the same run, after it has made its files.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

struct MeasuredRun {
    int status = -1;
    uint64_t nPeakBytes = 0;  // the most memory the process held resident
};

// Runs korridon-map with args in a child of its own, whose resident peak the kernel reports.
inline MeasuredRun RunMeasured(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::vector<std::string> words = {"korridon-map"};
    words.insert(words.end(), args.begin(), args.end());
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    MeasuredRun result;
    const pid_t pid = fork();
    if (pid < 0) {
        return result;
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(KORRIDON_MAP_PATH, argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.nPeakBytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
    return result;
}
