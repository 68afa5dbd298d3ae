#pragma once
// The new file while a write makes it (see write_internal.h), for the strategies that make one.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "write_internal.h"

namespace write_detail {

constexpr size_t TEMP_NAME_KEPT = 200;  // of the target's name in the temporary's
constexpr int NAME_ATTEMPTS = 100;

// The new file while it is being made: unnamed until Name gives it one, or named from the
// start where the file system cannot make unnamed files. Goes with its name unless kept.
class CTemporary {
  public:
    explicit CTemporary(const Place& place) : m_place(place) {}
    // Removes the name only while it still leads to our file: in a folder others may write, it
    // could have been replaced by one of theirs.
    ~CTemporary() {
        struct stat mine {};
        struct stat named {};
        const int dir = m_place.dir.Get();
        const char* szName = m_name.c_str();
        if (!m_name.empty() &&
            Checked(SaveStep::LookAtNew,
                    [&] {
                        return fstat(m_fd.Get(), &mine) == 0 &&
                                       fstatat(dir, szName, &named, AT_SYMLINK_NOFOLLOW) == 0
                                   ? 0
                                   : -1;
                    }) == 0 &&
            mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
            static_cast<void>(
                Checked(SaveStep::RemoveNew, [&] { return unlinkat(dir, szName, 0); }));
        }
    }
    CTemporary(const CTemporary&) = delete;
    CTemporary& operator=(const CTemporary&) = delete;

    // Creates the file with at most the given permission bits (the umask may take more).
    int Create(mode_t mode, bool bUnnamed) {
        if (bUnnamed) {
            int err = Step(SaveStep::CreateUnnamed);
            if (err == 0) {
                m_fd = CUniqueFd(
                    openat(m_place.dir.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
                err = m_fd.Ok() ? 0 : errno;
            }
            // A folder that refuses a new file refuses a named one too; any other failure
            // means no unnamed files here.
            if (err == 0 || err == EACCES || err == EPERM || err == EROFS || err == ENOSPC ||
                err == EDQUOT) {
                return err;
            }
        }
        if (const int err = Step(SaveStep::CreateNamed); err != 0) {
            return err;
        }
        for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
            const std::string name = FreshName(attempt);
            // O_EXCL: never write into a file someone else put there.
            m_fd = CUniqueFd(openat(m_place.dir.Get(), name.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (m_fd.Ok()) {
                m_name = name;
                return 0;
            }
            if (errno != EEXIST) {
                return errno;
            }
        }
        return EEXIST;
    }

    // Gives an unnamed file a name: the target's own when there is none yet, else a fresh one
    // to rename from. Returns EEXIST when a new target appeared meanwhile.
    int Name(bool bAsTarget) {
        if (!m_name.empty()) {
            return 0;
        }
        if (const int err = Step(SaveStep::NameNew); err != 0) {
            return err;
        }
        for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
            const std::string name = bAsTarget ? m_place.name : FreshName(attempt);
            const int err = LinkAs(name);
            if (err == 0) {
                m_name = bAsTarget ? std::string() : name;
                return 0;
            }
            if (err != EEXIST || bAsTarget) {
                return err;
            }
        }
        return EEXIST;
    }

    // The file now is the target: nothing to remove any more.
    void Kept() { m_name.clear(); }

    int Fd() const { return m_fd.Get(); }
    const std::string& NameInFolder() const { return m_name; }
    bool IsNamed() const { return !m_name.empty(); }

  private:
    std::string FreshName(int attempt) const {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + std::string.
        std::string name(1, '.');
        name.append(m_place.name, 0, TEMP_NAME_KEPT);
        name.append(".").append(std::to_string(getpid())).append("-");
        name.append(std::to_string(attempt)).append(".tmp");
        return name;
    }

    int LinkAs(const std::string& name) const {
        const int dir = m_place.dir.Get();
        // Linking a descriptor by itself needs CAP_DAC_READ_SEARCH; /proc does it for anyone.
        if (linkat(m_fd.Get(), "", dir, name.c_str(), AT_EMPTY_PATH) == 0) {
            return 0;
        }
        if (errno == EEXIST) {
            return EEXIST;
        }
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd.Get());
        return linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                         : errno;
    }

    const Place& m_place;
    CUniqueFd m_fd;
    std::string m_name;  // the temporary's name while it has one of its own
};

// Writes the new content into the new file.
int WriteNew(const CTemporary& temp, std::span<const uint8_t> bytes);

}  // namespace write_detail
