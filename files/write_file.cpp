#include "write_file.h"

#include <fcntl.h>
#include <linux/magic.h>  // PROC_SUPER_MAGIC
#include <stdio.h>        // renameat2
#include <sys/stat.h>
#include <sys/vfs.h>  // fstatfs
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

// A system call's failure as its errno, 0 when it succeeded; the step's hook, run first, may
// fail it in its place, so that a test reaches the very path a real failure takes.
template <typename Call>
int Checked(SaveStep step, Call call) {
    if (const int err = Step(step); err != 0) {
        return err;
    }
    return call() == 0 ? 0 : errno;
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

// A sticky folder that others may write, as /tmp is: there a name may be anyone's.
bool IsSharedFolder(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// The kernel's rule for links in shared folders (fs.protected_symlinks), applied whatever the
// machine's setting: in a sticky folder that others may write, a link is followed only when it
// belongs to the folder's owner or to this process's user.
bool MayFollow(int dir, const struct stat& link) {
    struct stat folder {};
    if (fstat(dir, &folder) != 0) {
        return false;
    }
    return !IsSharedFolder(folder) || link.st_uid == folder.st_uid || link.st_uid == geteuid();
}

// What another user left under a name in a shared folder, as the kernel's protected_fifos and
// protected_regular see it: a FIFO, a device or a regular file owned by neither the folder's
// owner nor this process's user. Writing into it would hand them the content (and a FIFO would
// block until they read); keeping its owner would leave the new file theirs.
bool IsPlanted(int dir, const struct stat& st) {
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode) &&
        !S_ISBLK(st.st_mode)) {
        return false;
    }
    struct stat folder {};
    if (fstat(dir, &folder) != 0) {
        return true;  // nothing known of the folder: not to be trusted
    }
    return IsSharedFolder(folder) && st.st_uid != folder.st_uid && st.st_uid != geteuid();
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
    return text.empty() ? ENOENT : 0;
}

// The folder a walk starts from: the root for an absolute path or link, else the working folder.
// Opened as a path only: walking needs no more than the right to search, as the kernel's does.
int OpenStart(bool bAbsolute, UniqueFd& dir) {
    dir = UniqueFd(open(bAbsolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return dir.Ok() ? 0 : errno;
}

// Where the path leads to.
struct Found {
    Place place;  // the file's folder and name there (where a new file goes)
    bool bExists = false;
    struct stat st {};  // the file's status, when it exists
    // Where the path was a magic link of /proc to something that is no regular file (a pipe, a
    // terminal): the link's own place, opened through by the kernel.
    bool bSpecialThroughLink = false;
};

// The walk of a path, one name at a time from the folder it starts in, each opened with
// O_NOFOLLOW relative to the one before, so that no name is resolved twice and every link on
// the way, in the folders as at the end, meets the rule for shared folders.
class Walk {
  public:
    // bNoLink: a path whose last name is a symbolic link is refused (ELOOP) rather than followed.
    Walk(const char* path, std::string* pRefusedLink, bool bNoLink)
        : m_text(path), m_pRefusedLink(pRefusedLink), m_bNoLink(bNoLink) {}

    // Walks to the last name. Where the last name (the first time) is a link, the kernel opens
    // it too: its identity must be where the walk ends, else WRITE_FILE_CHANGED.
    int Run(Found& found) {
        if (const int err = OpenStart(m_text[0] == '/', m_dir); err != 0) {
            return err;
        }
        const int err = Names(found);
        if (m_bFollowed && (err != 0 || !found.bExists || !SameInode(found.st, m_followed))) {
            if (m_magic.dir.Ok()) {
                // Its text is no path (pipe:[…]) or not the one the kernel takes: the kernel
                // goes straight to the open file it stands for, and no folder is walked.
                found.place = std::move(m_magic);
                found.bExists = true;
                found.bSpecialThroughLink = true;
                found.st = m_followed;
                return 0;
            }
            return err != 0 ? err : WRITE_FILE_CHANGED;
        }
        if (err != 0) {
            return err;
        }
        if (m_kernelErr != 0) {
            return m_kernelErr;  // ELOOP, or the kernel's own protection of links
        }
        // Opened for reading too where that is allowed, so that the new entry can be synced.
        UniqueFd readable(openat(m_dir.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        found.place.dir = readable.Ok() ? std::move(readable) : std::move(m_dir);
        found.place.name = std::move(m_name);
        return 0;
    }

  private:
    int Names(Found& found) {
        for (;;) {
            const size_t begin = m_text.find_first_not_of('/', m_pos);
            if (begin == std::string::npos) {
                return EISDIR;  // the root
            }
            const size_t end = m_text.find('/', begin);
            const bool bLast = end == std::string::npos;
            if (!bLast && m_text.find_first_not_of('/', end) == std::string::npos) {
                return EISDIR;  // "NAME/": a folder is meant
            }
            m_name = m_text.substr(begin, bLast ? end : end - begin);
            m_pos = bLast ? m_text.size() : end;
            if (bLast && (m_name == "." || m_name == "..")) {
                return EISDIR;
            }
            if (!bLast) {
                // A folder, most often: one call. A link is no folder to O_NOFOLLOW, and is
                // opened again, as itself, to be looked at.
                UniqueFd folder(openat(m_dir.Get(), m_name.c_str(),
                                       O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
                if (folder.Ok()) {
                    m_dir = std::move(folder);
                    continue;
                }
                if (errno != ENOTDIR) {
                    return errno;
                }
            } else if (const int err = Step(SaveStep::LookUp); err != 0) {
                return err;
            }
            UniqueFd node(openat(m_dir.Get(), m_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!node.Ok()) {
                if (bLast && errno == ENOENT) {
                    found.bExists = false;
                    return 0;
                }
                return errno;
            }
            struct stat& st = found.st;
            if (fstat(node.Get(), &st) != 0) {
                return errno;
            }
            if (S_ISLNK(st.st_mode)) {
                if (const int err = Follow(node.Get(), st, bLast, end); err != 0) {
                    return err;
                }
                continue;
            }
            if (bLast) {
                found.bExists = true;
                return 0;
            }
            if (!S_ISDIR(st.st_mode)) {
                return ENOTDIR;
            }
            m_dir = std::move(node);
        }
    }

    // The link (open as link, status st) at the name just taken: checked by the rule, and its
    // text put in its place before the rest of the path, read from the link's own folder.
    int Follow(int link, const struct stat& st, bool bLast, size_t end) {
        if (m_nLinks == MAX_LINKS || (bLast && m_bNoLink)) {
            return ELOOP;
        }
        ++m_nLinks;
        if (!MayFollow(m_dir.Get(), st)) {
            if (m_pRefusedLink != nullptr) {
                *m_pRefusedLink = m_text.substr(0, end);
            }
            return WRITE_LINK_REFUSED;
        }
        if (bLast && !m_bFollowed) {
            if (const int err = KernelFollows(link); err != 0) {
                return err;
            }
        }
        std::string text;
        if (const int err = ReadLink(link, st.st_size, text); err != 0) {
            return err;
        }
        m_text = text + m_text.substr(m_pos);
        m_pos = 0;
        if (m_text[0] == '/') {
            return OpenStart(true, m_dir);
        }
        return 0;
    }

    // The kernel opens the link at the last name as a path (which neither blocks on a FIFO nor
    // opens a device), so that its own protections apply, and tells what it leads to.
    int KernelFollows(int link) {
        if (const int err = Step(SaveStep::FollowLink); err != 0) {
            return err;
        }
        const UniqueFd target(openat(m_dir.Get(), m_name.c_str(), O_PATH | O_CLOEXEC));
        if (!target.Ok()) {
            if (errno != ENOENT) {
                m_kernelErr = errno;  // told unless the walk has a reason of its own
            }
            return 0;
        }
        if (fstat(target.Get(), &m_followed) != 0) {
            return errno;
        }
        m_bFollowed = true;
        struct statfs fs {};
        if (!S_ISREG(m_followed.st_mode) && !S_ISDIR(m_followed.st_mode) &&
            fstatfs(link, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
            m_magic.dir = UniqueFd(fcntl(m_dir.Get(), F_DUPFD_CLOEXEC, 0));
            m_magic.name = m_name;
        }
        return 0;
    }

    std::string m_text;  // the path, or a link's text and the rest of the path after it
    size_t m_pos = 0;    // where the next name begins in it
    std::string* m_pRefusedLink;
    bool m_bNoLink;
    UniqueFd m_dir;      // the folder the next name lies in
    std::string m_name;  // the name just taken
    int m_nLinks = 0;
    bool m_bFollowed = false;
    struct stat m_followed {};  // what the kernel opened through the last name's link
    int m_kernelErr = 0;
    Place m_magic;  // that link's place, where it is a magic link of /proc to no regular file
};

// Looks path up, walking it name by name (see Walk).
int Find(const char* path, Found& found, std::string* pRefusedLink, bool bNoLink) {
    return Walk(path, pRefusedLink, bNoLink).Run(found);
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
    if (Step(SaveStep::SyncFolder) == 0) {
        fsync(place.dir.Get());
    }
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

// Removes the old file, which the exchange put under the temporary's name, if that name still
// leads to it: a name it cannot look at, or that leads elsewhere, is not removed but refused.
int RemoveOld(const Place& place, const std::string& tempName, const struct stat& checked) {
    const int dir = place.dir.Get();
    const char* szTemp = tempName.c_str();
    struct stat now {};
    if (const int err = Checked(SaveStep::LookAtOld,
                                [&] { return fstatat(dir, szTemp, &now, AT_SYMLINK_NOFOLLOW); });
        err != 0) {
        return err;
    }
    if (!SameInode(now, checked)) {
        return WRITE_FILE_CHANGED;
    }
    return Checked(SaveStep::RemoveOld, [&] { return unlinkat(dir, szTemp, 0); });
}

// After a failure past the exchange: the names go back, and the temporary then removes the new
// file, which it looks at first. Where they cannot go back, the name keeps the new file, and the
// old file, if the temporary's name leads to it as it was checked, is removed rather than left
// behind; what else stands there (another writer's file the exchange took) stays. The failure
// is reported either way.
void UndoExchange(const Place& place, Temporary& temp, const struct stat& checked) {
    const int dir = place.dir.Get();
    const std::string tempName = temp.NameInFolder();
    const char* szTemp = tempName.c_str();
    if (Checked(SaveStep::UndoExchange, [&] {
            return renameat2(dir, szTemp, dir, place.name.c_str(), RENAME_EXCHANGE);
        }) == 0) {
        return;
    }
    temp.Kept();  // the name leads to the old file, or to someone else's: not ours to remove
    struct stat now {};
    if (Checked(SaveStep::LookAtOld,
                [&] { return fstatat(dir, szTemp, &now, AT_SYMLINK_NOFOLLOW); }) == 0 &&
        SameContent(now, checked)) {
        static_cast<void>(Checked(SaveStep::RemoveOld, [&] { return unlinkat(dir, szTemp, 0); }));
    }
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
        SyncFolder(place);
        return 0;
    }
    // Each look, and each failure to look, at what the exchange put under the temporary's name
    // ends in one of two states: the new file under the name and the old one gone, or the
    // exchange undone. The old file never stays under a name of ours unreported.
    struct stat out {};
    struct stat old {};
    int err = Checked(SaveStep::CheckReplaced,
                      [&] { return fstatat(dir, szTemp, &out, AT_SYMLINK_NOFOLLOW); });
    if (err == 0) {
        err = Checked(SaveStep::CheckOld, [&] { return fstat(target, &old); });
    }
    if (err == 0 && (!SameContent(out, checked) || !SameContent(old, checked))) {
        err = WRITE_FILE_CHANGED;
    }
    if (err == 0) {
        // The old file, under the temporary's name, goes, if that name still leads to it.
        err = RemoveOld(place, tempName, checked);
    }
    if (err != 0) {
        UndoExchange(place, temp, checked);
        return err;
    }
    temp.Kept();
    SyncFolder(place);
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
        // Best effort, err already tells of the failure; synced only once the length is back too.
        if (ftruncate(target, static_cast<off_t>(old.size())) == 0) {
            static_cast<void>(fsync(target));
        }
    }
    return err;
}

// A FIFO or a device, opened where the walk found it (or through the magic link of /proc that
// stands for it) and written as it is.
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
    // Before it is opened at all: a FIFO of theirs would block the open until they read.
    if (IsPlanted(place.dir.Get(), st)) {
        return WRITE_PLANTED;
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
