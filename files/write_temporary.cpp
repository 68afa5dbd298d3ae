// The new file's bytes: written whole, read whole, synced.
#include "write_temporary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

namespace write_detail {

int WriteAllAt(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, p + done, size - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// For a FIFO or a device, which have no positions.
int WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

int ReadAll(int fd, off_t sizeHint, std::vector<uint8_t>& bytes) {
    bytes.clear();
    try {
        bytes.resize(static_cast<size_t>(sizeHint > 0 ? sizeHint : 0) + 1);
        size_t used = 0;
        for (;;) {
            if (used == bytes.size()) {
                bytes.resize(bytes.size() * 2);
            }
            const ssize_t n =
                pread(fd, bytes.data() + used, bytes.size() - used, static_cast<off_t>(used));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            if (n == 0) {
                break;
            }
            used += static_cast<size_t>(n);
        }
        bytes.resize(used);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    return 0;
}

int Sync(int fd, SaveStep step) {
    if (const int err = Step(step); err != 0) {
        return err;
    }
    return fsync(fd) == 0 ? 0 : errno;
}

// Makes the folder's new entry durable. The content is already safe, so a failure here is not
// worth reporting as a failed write (a folder opened only as a path cannot be synced at all).
void SyncFolder(const Place& place) {
    if (Step(SaveStep::SyncFolder) == 0) {
        fsync(place.dir.Get());
    }
}

int WriteNew(const CTemporary& temp, std::span<const uint8_t> bytes) {
    if (const int err = Step(SaveStep::WriteNew); err != 0) {
        return err;
    }
    return WriteAllAt(temp.Fd(), bytes.data(), bytes.size());
}

}  // namespace write_detail
