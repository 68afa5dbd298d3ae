#pragma once
// Files that are not regular files, made by a test in its own folder: a FIFO nobody writes to and
// a device that reads as endless NUL bytes. Reading either by mistake hangs, so a test that opens
// them arms a watchdog that ends the whole program instead.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <string>

// A character device with the numbers of /dev/zero; false where this process may not make device
// nodes (then the caller skips), or where the folder's file system does not open them.
inline bool MakeZeroDevice(const std::string& path) {
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) {
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        unlink(path.c_str());  // a nodev mount: it would test nothing
        return false;
    }
    close(fd);
    return true;
}

// Ends the process with SIGALRM after the given seconds unless disarmed first.
class Watchdog {
  public:
    explicit Watchdog(unsigned seconds) {
        std::signal(SIGALRM, SIG_DFL);
        alarm(seconds);
    }
    ~Watchdog() { alarm(0); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};
