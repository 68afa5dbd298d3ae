// The new file made like the old one: owner and group, permission bits, and every extended
// attribute, POSIX ACLs among them.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "write_internal.h"

namespace write_detail {

namespace {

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

}  // namespace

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

}  // namespace write_detail
