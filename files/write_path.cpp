// The walk of a path, one name at a time, and the rule for links and files in shared folders.
#include <fcntl.h>
#include <linux/magic.h>  // PROC_SUPER_MAGIC
#include <sys/stat.h>
#include <sys/vfs.h>  // fstatfs
#include <unistd.h>

#include <cerrno>
#include <climits>  // PATH_MAX
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "write_internal.h"

namespace write_detail {

namespace {

constexpr int MAX_LINKS = 40;  // as many as the kernel follows in one path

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

}  // namespace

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

namespace {

// A link's size is no bound for its text: a magic link of /proc tells 64, or 0, whatever its
// text. A text that fills PATH_MAX is one the kernel would not follow either.
int ReadLink(int linkFd, std::string& text) {
    text.assign(PATH_MAX, '\0');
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
int OpenStart(bool bAbsolute, CUniqueFd& dir) {
    dir = CUniqueFd(open(bAbsolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return dir.Ok() ? 0 : errno;
}

// The walk of a path, one name at a time from the folder it starts in, each opened with
// O_NOFOLLOW relative to the one before, so that no name is resolved twice and every link on
// the way, in the folders as at the end, meets the rule for shared folders.
class CWalk {
  public:
    // bNoLink: a path whose last name is a symbolic link is refused (ELOOP) rather than followed.
    CWalk(const char* path, std::string* pRefusedLink, bool bNoLink)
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
        CUniqueFd readable(openat(m_dir.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
                CUniqueFd folder(openat(m_dir.Get(), m_name.c_str(),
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
            CUniqueFd node(openat(m_dir.Get(), m_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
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
        if (const int err = ReadLink(link, text); err != 0) {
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
        const CUniqueFd target(openat(m_dir.Get(), m_name.c_str(), O_PATH | O_CLOEXEC));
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
            m_magic.dir = CUniqueFd(fcntl(m_dir.Get(), F_DUPFD_CLOEXEC, 0));
            m_magic.name = m_name;
        }
        return 0;
    }

    std::string m_text;  // the path, or a link's text and the rest of the path after it
    size_t m_pos = 0;    // where the next name begins in it
    std::string* m_pRefusedLink;
    bool m_bNoLink;
    CUniqueFd m_dir;     // the folder the next name lies in
    std::string m_name;  // the name just taken
    int m_nLinks = 0;
    bool m_bFollowed = false;
    struct stat m_followed {};  // what the kernel opened through the last name's link
    int m_kernelErr = 0;
    Place m_magic;  // that link's place, where it is a magic link of /proc to no regular file
};

}  // namespace

// Looks path up, walking it name by name (see CWalk).
int Find(const char* path, Found& found, std::string* pRefusedLink, bool bNoLink) {
    return CWalk(path, pRefusedLink, bNoLink).Run(found);
}

}  // namespace write_detail
