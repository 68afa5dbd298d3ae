#pragma once
// What the steps of WriteFileSafely share, apart from its callers: the steps' one int of answers,
// the step hooks, descriptors and places, and each step's entry (write_path.cpp: the walk of a
// path and the rule for shared folders; write_temporary.cpp: the new file and its bytes;
// write_attributes.cpp: owner, mode, ACLs and extended attributes; write_strategies.cpp: the
// three ways a file is written). Only files/ includes it.

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "write_file.h"

namespace write_detail {

// The steps answer in one int: 0, an errno, or one of these, negative so that none is an errno.
// WriteFileSafely turns the first four into its WriteResult; the last two never leave the write:
// the new file cannot be made like the old one, so the old one is rewritten; an unnamed file
// could be made but not named, so a named one is tried.
constexpr int WRITE_FILE_CHANGED = -1;
constexpr int WRITE_LINK_REFUSED = -4;
constexpr int WRITE_IS_INPUT = -5;
constexpr int WRITE_PLANTED = -6;
constexpr int REWRITE_IN_PLACE = -2;
constexpr int RETRY_NAMED = -3;

// The step's hook (SetSaveStepHook): 0, or the errno the step fails with.
int Step(SaveStep step);

// A system call's failure as its errno, 0 when it succeeded; the step's hook, run first, may
// fail it in its place, so that a test reaches the very path a real failure takes.
template <typename Call>
int Checked(SaveStep step, Call call) {
    if (const int err = Step(step); err != 0) {
        return err;
    }
    return call() == 0 ? 0 : errno;
}

class CUniqueFd {
  public:
    CUniqueFd() = default;
    explicit CUniqueFd(int fd) : m_fd(fd) {}
    ~CUniqueFd() { Reset(); }
    CUniqueFd(CUniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;

    int Get() const { return m_fd; }
    bool Ok() const { return m_fd >= 0; }
    // Closing a descriptor that wrote is checked by the caller through fsync before it goes.
    void Reset() {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }

  private:
    int m_fd = -1;
};

bool SameInode(const struct stat& a, const struct stat& b);
// Same file, and by its size and modification time still holding what it held.
bool SameContent(const struct stat& a, const struct stat& b);

// A name and the open folder it lies in. Everything after the lookup works on the folder's
// descriptor, so a folder renamed or replaced meanwhile does not redirect the write.
struct Place {
    CUniqueFd dir;
    std::string name;
};

// Where the path leads to.
struct Found {
    Place place;  // the file's folder and name there (where a new file goes)
    bool bExists = false;
    struct stat st {};  // the file's status, when it exists
    // Where the path was a magic link of /proc to something that is no regular file (a pipe, a
    // terminal): the link's own place, opened through by the kernel.
    bool bSpecialThroughLink = false;
};

// write_path.cpp
// What another user left under a name in a shared folder, as the kernel's protected_fifos and
// protected_regular see it: a FIFO, a device or a regular file owned by neither the folder's
// owner nor this process's user. Writing into it would hand them the content (and a FIFO would
// block until they read); keeping its owner would leave the new file theirs.
bool IsPlanted(int dir, const struct stat& st);
// Looks path up, walking it name by name.
int Find(const char* path, Found& found, std::string* pRefusedLink, bool bNoLink);

// write_temporary.cpp: the bytes, whole, into a file at its start (WriteAllAt), a FIFO or device
// (WriteAll), and out of an open file (ReadAll).
int WriteAllAt(int fd, const void* data, size_t size);
int WriteAll(int fd, std::span<const uint8_t> bytes);
int ReadAll(int fd, off_t sizeHint, std::vector<uint8_t>& bytes);
int Sync(int fd, SaveStep step);
// Makes the folder's new entry durable. The content is already safe, so a failure here is not
// worth reporting as a failed write (a folder opened only as a path cannot be synced at all).
void SyncFolder(const Place& place);

// write_attributes.cpp
// Makes the new file (fd) like the old one (target, status st) in owner, group, attributes and
// permission bits. REWRITE_IN_PLACE when any of it cannot be done.
int MakeLike(int fd, int target, const struct stat& st);

// write_strategies.cpp
int WriteNewFile(const Place& place, std::span<const uint8_t> bytes, bool bUnnamed);
int ReplaceByExchange(const Place& place, int target, const struct stat& st,
                      std::span<const uint8_t> bytes, bool bUnnamed);
int RewriteInPlace(const Place& place, int target, const std::vector<uint8_t>& old,
                   std::span<const uint8_t> bytes);
int WriteSpecial(const Found& found, std::span<const uint8_t> bytes);

}  // namespace write_detail
