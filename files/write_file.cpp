#include "write_file.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int MAX_LINKS = 40;           // as many as the kernel follows in one path
constexpr size_t TEMP_NAME_KEPT = 200;  // of the target's name in the temporary's
constexpr int NAME_ATTEMPTS = 100;
// Not errnos: the new file cannot be made like the old one, so the old one is rewritten; an
// unnamed file could be made but not named, so a named one is tried.
constexpr int REWRITE_IN_PLACE = -2;
constexpr int RETRY_NAMED = -3;

SaveStepHook g_pfnStepHook = nullptr;

int Step(SaveStep step) {
    return g_pfnStepHook != nullptr ? g_pfnStepHook(step) : 0;
}

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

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

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Same file, and by its size and modification time still holding what it held.
bool SameContent(const struct stat& a, const struct stat& b) {
    return SameInode(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A name and the open folder it lies in. Everything after the lookup works on the folder's
// descriptor, so a folder renamed or replaced meanwhile does not redirect the write.
struct Place {
    UniqueFd dir;
    std::string name;
};

int OpenFolder(int base, const std::string& folder, Place& place) {
    place.dir = UniqueFd(openat(base, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!place.dir.Ok() && errno == EACCES) {
        // A folder one may enter and write but not list still takes the write.
        place.dir = UniqueFd(openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return place.dir.Ok() ? 0 : errno;
}

// Splits path into its folder, opened by the kernel relative to base, and its last name.
int Enter(int base, const std::string& path, Place& place) {
    const size_t slash = path.rfind('/');
    place.name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (place.name.empty() || place.name == "." || place.name == "..") {
        return EISDIR;
    }
    std::string folder = ".";
    if (slash != std::string::npos) {
        folder = slash == 0 ? "/" : path.substr(0, slash);
    }
    return OpenFolder(base, folder, place);
}

// The kernel's rule for links in shared folders (fs.protected_symlinks), applied whatever the
// machine's setting: in a sticky folder that others may write, a link is followed only when it
// belongs to the folder's owner or to this process's user.
bool MayFollow(int dir, const struct stat& link) {
    struct stat folder {};
    if (fstat(dir, &folder) != 0) {
        return false;
    }
    const bool bShared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !bShared || link.st_uid == folder.st_uid || link.st_uid == geteuid();
}

int ReadLink(int linkFd, off_t sizeHint, std::string& text) {
    text.assign(static_cast<size_t>(sizeHint > 0 ? sizeHint : 4096) + 1, '\0');
    // The link itself, by its descriptor: the very link that was checked.
    const ssize_t n = readlinkat(linkFd, "", text.data(), text.size());
    if (n < 0) {
        return errno;
    }
    if (static_cast<size_t>(n) >= text.size()) {
        return ENAMETOOLONG;
    }
    text.resize(static_cast<size_t>(n));
    return 0;
}

// What the path leads to.
struct Found {
    Place place;  // the file's folder and name there (where a new file goes)
    bool bExists = false;
    struct stat st {};  // the file's status, when it exists
    // Where the path was a link to something that is no regular file (a FIFO, a device, a magic
    // link of /proc): the link's own place, opened through by the kernel.
    bool bSpecialThroughLink = false;
};

// Looks path up: the kernel opens every folder, and the first link it meets the kernel follows
// itself, so that its own protections apply, and to its end; that file's identity is what the
// path leads to. Where that is a regular file (or nothing yet), its folder is wanted too, for the
// new file beside it: the links are then walked by their own descriptors (each one checked by the
// rule), and what the walk ends at must be the file the kernel found, else WRITE_FILE_CHANGED.
// bNoLink: a path whose last name is a symbolic link is refused (ELOOP) rather than followed.
int Find(const char* path, Found& found, std::string* pRefusedLink, bool bNoLink) {
    std::string next = path;
    int base = AT_FDCWD;
    Place current;
    bool bFollowed = false;
    struct stat followed {};
    for (int nLinks = 0;; ++nLinks) {
        Place entered;
        if (const int err = Enter(base, next, entered); err != 0) {
            return err;
        }
        current = std::move(entered);
        if (const int err = Step(SaveStep::LookUp); err != 0) {
            return err;
        }
        const UniqueFd node(
            openat(current.dir.Get(), current.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat& st = found.st;
        if (!node.Ok()) {
            if (errno != ENOENT) {
                return errno;
            }
            found.bExists = false;
            break;
        }
        if (fstat(node.Get(), &st) != 0) {
            return errno;
        }
        if (!S_ISLNK(st.st_mode)) {
            found.bExists = true;
            break;
        }
        if (nLinks == MAX_LINKS || bNoLink) {
            return ELOOP;
        }
        if (!MayFollow(current.dir.Get(), st)) {
            if (pRefusedLink != nullptr) {
                *pRefusedLink = next;
            }
            return WRITE_LINK_REFUSED;
        }
        if (nLinks == 0) {
            if (const int err = Step(SaveStep::FollowLink); err != 0) {
                return err;
            }
            const UniqueFd target(
                openat(current.dir.Get(), current.name.c_str(), O_PATH | O_CLOEXEC));
            if (target.Ok()) {
                if (fstat(target.Get(), &followed) != 0) {
                    return errno;
                }
                bFollowed = true;
                if (!S_ISREG(followed.st_mode) && !S_ISDIR(followed.st_mode)) {
                    found.place = std::move(current);
                    found.bExists = true;
                    found.bSpecialThroughLink = true;
                    found.st = followed;
                    return 0;
                }
            } else if (errno != ENOENT) {
                return errno;  // ELOOP, or the kernel's own protection
            }
        }
        std::string text;
        if (const int err = ReadLink(node.Get(), st.st_size, text); err != 0) {
            return err;
        }
        next = std::move(text);
        base = current.dir.Get();  // a relative link is read from the link's own folder
        // current stays open until the next folder is entered from it
    }
    if (bFollowed && (!found.bExists || !SameInode(found.st, followed))) {
        return WRITE_FILE_CHANGED;
    }
    found.place = std::move(current);
    return 0;
}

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

// The new file while it is being made: unnamed until Name gives it one, or named from the
// start where the file system cannot make unnamed files. Goes with its name unless kept.
class Temporary {
  public:
    explicit Temporary(const Place& place) : m_place(place) {}
    // Removes the name only while it still leads to our file: in a folder others may write, it
    // could have been replaced by one of theirs.
    ~Temporary() {
        struct stat mine {};
        struct stat named {};
        if (!m_name.empty() && fstat(m_fd.Get(), &mine) == 0 &&
            fstatat(m_place.dir.Get(), m_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
            unlinkat(m_place.dir.Get(), m_name.c_str(), 0);
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    // Creates the file with at most the given permission bits (the umask may take more).
    int Create(mode_t mode, bool bUnnamed) {
        if (bUnnamed) {
            int err = Step(SaveStep::CreateUnnamed);
            if (err == 0) {
                m_fd = UniqueFd(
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
            m_fd = UniqueFd(openat(m_place.dir.Get(), name.c_str(),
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
    UniqueFd m_fd;
    std::string m_name;  // the temporary's name while it has one of its own
};

int Sync(int fd, SaveStep step) {
    if (const int err = Step(step); err != 0) {
        return err;
    }
    return fsync(fd) == 0 ? 0 : errno;
}

// Makes the folder's new entry durable. The content is already safe, so a failure here is not
// worth reporting as a failed write (a folder opened only as a path cannot be synced at all).
void SyncFolder(const Place& place) {
    fsync(place.dir.Get());
}

std::vector<std::string> AttributeNames(int fd, int& err) {
    std::vector<std::string> names;
    err = 0;
    std::vector<char> list;
    for (;;) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) {
            // No attributes at all where the file system has none.
            err = errno == ENOTSUP ? 0 : errno;
            return names;
        }
        if (size == 0) {
            return names;
        }
        list.resize(static_cast<size_t>(size));
        const ssize_t n = flistxattr(fd, list.data(), list.size());
        if (n >= 0) {
            list.resize(static_cast<size_t>(n));
            break;
        }
        if (errno != ERANGE) {  // ERANGE: attributes were added meanwhile
            err = errno;
            return names;
        }
    }
    for (size_t i = 0; i < list.size();) {
        const size_t end = std::strlen(list.data() + i);
        names.emplace_back(list.data() + i, end);
        i += end + 1;
    }
    return names;
}

// Gives the new file exactly the old one's extended attributes: every one it has, POSIX ACLs
// (system.posix_acl_access) among them, and none it lacks, such as an ACL inherited from the
// folder's default.
int CopyAttributes(int from, int to) {
    int err = 0;
    const std::vector<std::string> names = AttributeNames(from, err);
    if (err != 0) {
        return err;
    }
    std::vector<char> value;
    for (const std::string& name : names) {
        ssize_t n = 0;
        for (;;) {
            n = fgetxattr(from, name.c_str(), nullptr, 0);
            if (n < 0) {
                return errno;
            }
            value.resize(static_cast<size_t>(n));
            n = fgetxattr(from, name.c_str(), value.data(), value.size());
            if (n >= 0 || errno != ERANGE) {
                break;
            }
        }
        if (n < 0) {
            return errno;
        }
        value.resize(static_cast<size_t>(n));
        // One the new file already has alike (a security label, say) is left alone: setting it
        // may need rights that keeping it does not.
        const ssize_t have = fgetxattr(to, name.c_str(), nullptr, 0);
        if (have == n) {
            std::vector<char> current(static_cast<size_t>(n));
            if (fgetxattr(to, name.c_str(), current.data(), current.size()) == n &&
                current == value) {
                continue;
            }
        }
        if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            return errno;
        }
    }
    for (const std::string& name : AttributeNames(to, err)) {
        bool bOld = false;
        for (const std::string& old : names) {
            bOld = bOld || old == name;
        }
        if (!bOld && fremovexattr(to, name.c_str()) != 0) {
            return errno;
        }
    }
    return err;
}

// Makes the new file (fd) like the old one (target, status st) in owner, group, attributes and
// permission bits. REWRITE_IN_PLACE when any of it cannot be done.
int MakeLike(int fd, int target, const struct stat& st) {
    struct stat now {};
    if (fstat(fd, &now) != 0) {
        return errno;
    }
    if (Step(SaveStep::KeepOwner) != 0) {
        return REWRITE_IN_PLACE;
    }
    // Anyone may give a file any group of their own; only root may give it another owner.
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
        fchown(fd, st.st_uid, st.st_gid) != 0) {
        return REWRITE_IN_PLACE;
    }
    if (Step(SaveStep::KeepAttributes) != 0 || CopyAttributes(target, fd) != 0) {
        return REWRITE_IN_PLACE;
    }
    // Last, since a change of owner clears the set-ID bits and an ACL sets the group's.
    const mode_t mode = st.st_mode & 07777;
    if (Step(SaveStep::KeepMode) != 0 || fchmod(fd, mode) != 0 || fstat(fd, &now) != 0 ||
        (now.st_mode & 07777) != mode) {
        return REWRITE_IN_PLACE;  // e.g. set-group-ID silently refused outside the group
    }
    return 0;
}

int WriteNew(const Temporary& temp, std::span<const uint8_t> bytes) {
    if (const int err = Step(SaveStep::WriteNew); err != 0) {
        return err;
    }
    return WriteAllAt(temp.Fd(), bytes.data(), bytes.size());
}

// Puts the named, finished temporary where the target (open as target, checked as checked) is.
// The names are exchanged, so that the target is never gone, and then what came out is looked
// at: where it is not the checked file as it was, someone replaced or rewrote the target after
// the check, and the exchange is undone rather than lose their file.
int ExchangeWithTarget(const Place& place, Temporary& temp, int target,
                       const struct stat& checked) {
    if (const int err = Step(SaveStep::Replace); err != 0) {
        return err;
    }
    const int dir = place.dir.Get();
    const std::string tempName = temp.NameInFolder();  // kept past Kept()
    const char* szTemp = tempName.c_str();
    if (renameat2(dir, szTemp, dir, place.name.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) {
            return errno;
        }
        // A file system that cannot exchange names: the name is looked at once more, and the
        // rename follows at once.
        struct stat now {};
        if (fstatat(dir, place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameContent(now, checked)) {
            return WRITE_FILE_CHANGED;
        }
        if (renameat(dir, szTemp, dir, place.name.c_str()) != 0) {
            return errno;
        }
        temp.Kept();
        fsync(dir);
        return 0;
    }
    struct stat out {};
    struct stat old {};
    int err = Step(SaveStep::CheckReplaced);
    if (err == 0 &&
        (fstatat(dir, szTemp, &out, AT_SYMLINK_NOFOLLOW) != 0 || fstat(target, &old) != 0 ||
         !SameContent(out, checked) || !SameContent(old, checked))) {
        err = WRITE_FILE_CHANGED;
    }
    if (err != 0) {
        // Whatever is under the temporary's name goes back; the temporary's own file is then
        // removed by the temporary, which looks before it removes.
        renameat2(dir, szTemp, dir, place.name.c_str(), RENAME_EXCHANGE);
        return err;
    }
    // The old file, under the temporary's name, goes, if that name still leads to it. Where it
    // cannot go, it goes back rather than stay under a name of ours.
    err = Step(SaveStep::RemoveOld);
    if (err == 0 && fstatat(dir, szTemp, &out, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameInode(out, checked) && unlinkat(dir, szTemp, 0) != 0) {
        err = errno;
    }
    if (err != 0) {
        renameat2(dir, szTemp, dir, place.name.c_str(), RENAME_EXCHANGE);
        return err;
    }
    temp.Kept();
    fsync(dir);
    return 0;
}

// The new file where there is none.
int WriteNewFile(const Place& place, std::span<const uint8_t> bytes, bool bUnnamed) {
    Temporary temp(place);
    // 0666 less the umask, as for any new file; written unnamed, it never shows half-made.
    int err = temp.Create(0666, bUnnamed);
    if (err == 0) {
        err = WriteNew(temp, bytes);
    }
    if (err == 0) {
        err = Sync(temp.Fd(), SaveStep::SyncNew);
    }
    if (err != 0) {
        return err;
    }
    if (!temp.IsNamed()) {
        err = temp.Name(true);
        if (err != 0) {
            return err == EEXIST ? EEXIST : RETRY_NAMED;
        }
        SyncFolder(place);
        return 0;
    }
    // A named temporary: renamed only where no file came meanwhile (RENAME_NOREPLACE), as the
    // unnamed one is linked only where there is none.
    if (err = Step(SaveStep::Replace); err != 0) {
        return err;
    }
    if (renameat2(place.dir.Get(), temp.NameInFolder().c_str(), place.dir.Get(), place.name.c_str(),
                  RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL) {
            return errno;
        }
        if (linkat(place.dir.Get(), temp.NameInFolder().c_str(), place.dir.Get(),
                   place.name.c_str(), 0) != 0) {
            return errno;
        }
        // Linked under the target's name; the temporary's name goes with the temporary.
        SyncFolder(place);
        return 0;
    }
    temp.Kept();
    SyncFolder(place);
    return 0;
}

// Replaces the target (open as target, status st) by a new file made like it.
int ReplaceByExchange(const Place& place, int target, const struct stat& st,
                      std::span<const uint8_t> bytes, bool bUnnamed) {
    if (st.st_nlink != 1) {
        return REWRITE_IN_PLACE;  // a rename would split the links
    }
    Temporary temp(place);
    // Owner bits only until owner and group are the old ones: never wider than the final bits,
    // never open to the wrong group.
    int err = temp.Create(st.st_mode & 0700, bUnnamed);
    if (err == EACCES || err == EPERM || err == EROFS) {
        return REWRITE_IN_PLACE;  // the folder refuses a new file; the file itself is writable
    }
    if (err == 0) {
        err = WriteNew(temp, bytes);
    }
    // The content first: writing clears set-ID bits, so they come after it.
    if (err == 0) {
        err = MakeLike(temp.Fd(), target, st);
    }
    if (err == 0) {
        err = Sync(temp.Fd(), SaveStep::SyncNew);
    }
    if (err == 0) {
        err = temp.Name(false);
        if (err != 0 && err != EEXIST) {
            err = RETRY_NAMED;
        }
    }
    return err != 0 ? err : ExchangeWithTarget(place, temp, target, st);
}

// Overwrites the target's bytes where it is (same inode, same links, same everything), with the
// old bytes held back and written back if any step fails or the name no longer leads to it.
int RewriteInPlace(const Place& place, int target, const std::vector<uint8_t>& old,
                   std::span<const uint8_t> bytes) {
    int err = Step(SaveStep::WriteInPlace);
    if (err == 0) {
        err = WriteAllAt(target, bytes.data(), bytes.size());
    }
    if (err == 0) {
        err = Step(SaveStep::TruncateInPlace);
        if (err == 0 && ftruncate(target, static_cast<off_t>(bytes.size())) != 0) {
            err = errno;
        }
    }
    if (err == 0) {
        err = Sync(target, SaveStep::SyncInPlace);
    }
    if (err == 0) {
        struct stat mine {};
        struct stat named {};
        err = Step(SaveStep::CheckInPlace);
        if (err == 0 &&
            (fstat(target, &mine) != 0 ||
             fstatat(place.dir.Get(), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
             !SameInode(mine, named))) {
            err = WRITE_FILE_CHANGED;  // replaced meanwhile: the new one is someone else's
        }
    }
    if (err != 0) {
        // The old bytes fit where they were, so writing them back needs no new space.
        static_cast<void>(WriteAllAt(target, old.data(), old.size()));
        static_cast<void>(ftruncate(target, static_cast<off_t>(old.size())));
        static_cast<void>(fsync(target));
    }
    return err;
}

// A FIFO or a device, opened where it was found (the kernel following the link that led to it,
// if one did) and written as it is.
int WriteSpecial(const Found& found, std::span<const uint8_t> bytes) {
    const int noFollow = found.bSpecialThroughLink ? 0 : O_NOFOLLOW;
    // Blocks, for a FIFO, until a reader comes: the output is meant for one.
    const UniqueFd fd(openat(found.place.dir.Get(), found.place.name.c_str(),
                             O_WRONLY | O_NOCTTY | O_CLOEXEC | noFollow));
    if (!fd.Ok()) {
        return errno;
    }
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) {
        return errno;
    }
    if (!SameInode(st, found.st)) {
        return WRITE_FILE_CHANGED;
    }
    if (const int err = Step(SaveStep::WriteDirectly); err != 0) {
        return err;
    }
    return WriteAll(fd.Get(), bytes);
}

bool SameFile(const struct stat& st, const FileOrigin& origin) {
    return origin.bStamped && st.st_dev == origin.device && st.st_ino == origin.inode &&
           st.st_size == origin.size && st.st_mtim.tv_sec == origin.mtime.tv_sec &&
           st.st_mtim.tv_nsec == origin.mtime.tv_nsec;
}

bool IsAnInput(const struct stat& st, std::span<const FileIdentity> inputs) {
    return std::any_of(inputs.begin(), inputs.end(), [&](const FileIdentity& input) {
        return input.device == st.st_dev && input.inode == st.st_ino;
    });
}

int WriteExisting(const Found& found, std::span<const uint8_t> bytes, const WriteRules& rules) {
    const Place& place = found.place;
    struct stat st = found.st;
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(st.st_mode)) {
        if (!rules.bSpecialFilesDirectly || S_ISSOCK(st.st_mode)) {
            return EINVAL;
        }
        return WriteSpecial(found, bytes);
    }
    if (IsAnInput(st, rules.inputs)) {
        return WRITE_IS_INPUT;
    }
    // Root may write anything, but a file without write bits was meant to stay as it is.
    if ((st.st_mode & 0222) == 0) {
        return EACCES;
    }
    if (const int err = Step(SaveStep::OpenTarget); err != 0) {
        return err;
    }
    // Opened for writing also where an exchange will replace it: a file we may not write is not
    // ours to replace, and this checks it with the same rights the in-place rewrite would need.
    const UniqueFd target(openat(place.dir.Get(), place.name.c_str(),
                                 O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!target.Ok()) {
        return errno == ELOOP ? WRITE_FILE_CHANGED : errno;  // ELOOP: it became a link meanwhile
    }
    const struct stat looked = st;
    if (fstat(target.Get(), &st) != 0) {
        return errno;
    }
    // The file that was looked up, still as it was: what comes later is checked against it.
    if (!SameContent(st, looked) || !S_ISREG(st.st_mode)) {
        return WRITE_FILE_CHANGED;
    }
    const FileOrigin* pReadFrom = rules.pReadFrom;
    if (pReadFrom != nullptr && !SameFile(st, *pReadFrom)) {
        return WRITE_FILE_CHANGED;
    }
    // The old bytes: compared with what was read, and held back for a rewrite in place.
    std::vector<uint8_t> old;
    if (pReadFrom != nullptr) {
        if (const int err = ReadAll(target.Get(), st.st_size, old); err != 0) {
            return err;
        }
        if (!std::equal(old.begin(), old.end(), pReadFrom->bytes.begin(), pReadFrom->bytes.end())) {
            return WRITE_FILE_CHANGED;
        }
    }
    int err = ReplaceByExchange(place, target.Get(), st, bytes, true);
    if (err == RETRY_NAMED) {
        err = ReplaceByExchange(place, target.Get(), st, bytes, false);
    }
    if (err != REWRITE_IN_PLACE) {
        return err;
    }
    if (pReadFrom == nullptr) {
        if (const int readErr = ReadAll(target.Get(), st.st_size, old); readErr != 0) {
            return readErr;
        }
    }
    return RewriteInPlace(place, target.Get(), old, bytes);
}

}  // namespace

void SetSaveStepHook(SaveStepHook pfnHook) {
    g_pfnStepHook = pfnHook;
}

int StampFile(const char* path, FileOrigin& origin) {
    origin = FileOrigin{};
    struct stat st {};
    if (stat(path, &st) != 0) {
        return errno;
    }
    origin.bStamped = true;
    origin.device = st.st_dev;
    origin.inode = st.st_ino;
    origin.size = st.st_size;
    origin.mtime = st.st_mtim;
    return 0;
}

bool IdentifyFile(const char* path, FileIdentity& identity) {
    struct stat st {};
    if (std::strcmp(path, "-") == 0 || stat(path, &st) != 0) {
        return false;
    }
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    return true;
}

int WriteFileSafely(const char* path, std::span<const uint8_t> bytes, const WriteRules& rules) {
    if (const int err = Step(SaveStep::Begin); err != 0) {
        return err;
    }
    if (path == nullptr || path[0] == '\0') {
        return ENOENT;
    }
    Found found;
    if (const int err = Find(path, found, rules.pRefusedLink, rules.bNoLink); err != 0) {
        return err;
    }
    if (found.bExists) {
        return WriteExisting(found, bytes, rules);
    }
    if (rules.pReadFrom != nullptr) {
        return WRITE_FILE_CHANGED;  // gone since it was read: not ours to make anew
    }
    const int err = WriteNewFile(found.place, bytes, true);
    return err == RETRY_NAMED ? WriteNewFile(found.place, bytes, false) : err;
}
