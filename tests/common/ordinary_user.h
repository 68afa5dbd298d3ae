#pragma once
// Code that behaves differently for root (permission checks, ownership) must also run as an
// ordinary user, since CI runs the tests as root. AsOrdinaryUser runs a function in a child
// process that has dropped to the unused ids 65534 (nobody, nogroup) with no supplementary groups,
// as setpriv --reuid=65534 --regid=65534 --clear-groups would; a test that is not root runs it as
// it is. The files it touches must be reachable by that user: see OpenToEveryone.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

constexpr uid_t ORDINARY_UID = 65534;
constexpr gid_t ORDINARY_GID = 65534;

// Runs fn in a child that has dropped to the ordinary user with no groups; the child's exit status
// (fn's answer, or 200 where the ids could not be dropped), or -1 when it did not exit.
inline int ExitStatusAsOrdinaryUser(const std::function<int()>& fn) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 ||
            setresgid(ORDINARY_GID, ORDINARY_GID, ORDINARY_GID) != 0 ||
            setresuid(ORDINARY_UID, ORDINARY_UID, ORDINARY_UID) != 0) {
            _exit(200);
        }
        _exit(fn());
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status)
                                                                           : -1;
}

// What fn returned. bCannotDrop: no process could become the ordinary user (the caller skips);
// bRan false otherwise: the child died (a crash in fn is a failure, not a skip).
struct OrdinaryRun {
    bool bRan = false;
    bool bCannotDrop = false;
    std::string text;
};

constexpr int CANNOT_DROP_STATUS = 42;

// fn() returns a text: what it saw, for the test to judge. Nothing of the test framework may run
// in the child (its failures would be lost), so fn only reports; the text comes back by a pipe.
template <class Fn>
OrdinaryRun AsOrdinaryUser(Fn fn) {
    if (geteuid() != 0) {
        return {true, false, fn()};
    }
    int fds[2];
    if (pipe(fds) != 0) {
        return {false, true, {}};
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {false, true, {}};
    }
    if (pid == 0) {
        close(fds[0]);
        if (setgroups(0, nullptr) != 0 ||
            setresgid(ORDINARY_GID, ORDINARY_GID, ORDINARY_GID) != 0 ||
            setresuid(ORDINARY_UID, ORDINARY_UID, ORDINARY_UID) != 0 || geteuid() == 0) {
            _exit(CANNOT_DROP_STATUS);
        }
        const std::string text = fn();
        for (size_t n = 0; n < text.size();) {
            const ssize_t k = write(fds[1], text.data() + n, text.size() - n);
            if (k <= 0) {
                _exit(1);
            }
            n += static_cast<size_t>(k);
        }
        _exit(0);
    }
    close(fds[1]);
    OrdinaryRun run;
    char buffer[4096];
    for (ssize_t k; (k = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (k < 0 && errno != EINTR) {
            break;
        }
        run.text.append(buffer, static_cast<size_t>(k > 0 ? k : 0));
    }
    close(fds[0]);
    int status = 0;
    const bool bExited = waitpid(pid, &status, 0) == pid && WIFEXITED(status);
    run.bRan = bExited && WEXITSTATUS(status) == 0;
    run.bCannotDrop = bExited && WEXITSTATUS(status) == CANNOT_DROP_STATUS;
    return run;
}

// Opens the test's own folder to every user (for writing too when bWritable; a folder made by
// mkdtemp is 0700) and checks that every user may pass through the folders above it, which are
// not the test's to change. False when either fails: the caller skips then.
inline bool OpenToEveryone(const std::string& folder, bool bWritable) {
    if (chmod(folder.c_str(), bWritable ? 01777 : 0755) != 0) {
        return false;
    }
    for (std::string path = folder; path.size() > 1;) {
        path.erase(path.rfind('/') == 0 ? 1 : path.rfind('/'));
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || (st.st_mode & 0001) == 0) {
            return false;
        }
    }
    return true;
}
