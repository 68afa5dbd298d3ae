#include "map_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "map_file.h"

namespace {

constexpr int MAX_LINKS = 40;           // as the kernel's own limit for a path
constexpr size_t TEMP_NAME_KEPT = 200;  // of the target's name in the temporary's

// Follows symbolic links by hand, so that a link to a file that does not exist yet still leads
// to where the new file belongs.
int ResolveLinks(std::string& path) {
    for (int i = 0; i < MAX_LINKS; ++i) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(st.st_mode)) {
            return 0;
        }
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0) {
            return errno;
        }
        if (static_cast<size_t>(n) >= link.size()) {
            return ENAMETOOLONG;  // the link changed under us; give up rather than guess
        }
        link.resize(static_cast<size_t>(n));
        if (link.empty() || link[0] == '/') {
            path = link;
        } else {
            const size_t slash = path.rfind('/');
            path.resize(slash == std::string::npos ? 0 : slash + 1);
            path += link;
        }
    }
    return ELOOP;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a fresh file in the target's folder. Mode 0666 lets the umask decide, as for any new
// file; O_EXCL makes sure we never write into a file that someone else owns.
int CreateTemporary(const std::string& target, std::string& tempPath, int& fd) {
    // The target's name, shortened so that a name near the 255-byte limit still leaves room.
    const std::string stem =
        FolderOf(target) + "/." + NameOf(target).substr(0, TEMP_NAME_KEPT) + ".";
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        tempPath = stem + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
        fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

int WriteAndSync(int fd, const Field& field) {
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        const int err = errno;
        close(fd);
        return err;
    }
    int err = 0;
    if (!WriteMap(stream, field)) {
        err = errno != 0 ? errno : EIO;
    } else if (fsync(fileno(stream)) != 0) {
        err = errno;
    }
    if (std::fclose(stream) != 0 && err == 0) {
        err = errno;
    }
    return err;
}

}  // namespace

int SaveMapFile(const char* path, const Field& field) {
    std::string target = path;
    if (target.empty()) {
        return ENOENT;
    }
    if (const int err = ResolveLinks(target); err != 0) {
        return err;
    }

    struct stat st {};
    const bool bExists = stat(target.c_str(), &st) == 0;
    if (bExists) {
        if (!S_ISREG(st.st_mode)) {
            return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        }
        // Root may write anything, but a file without write bits was meant to stay as it is.
        if ((st.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0) {
            return EACCES;
        }
    } else if (errno != ENOENT) {
        return errno;
    }

    std::string tempPath;
    int fd = -1;
    if (const int err = CreateTemporary(target, tempPath, fd); err != 0) {
        return err;
    }
    int err = 0;
    if (bExists && fchmod(fd, st.st_mode & 07777) != 0) {
        err = errno;
        close(fd);
    } else {
        errno = 0;
        err = WriteAndSync(fd, field);
    }
    if (err == 0 && rename(tempPath.c_str(), target.c_str()) != 0) {
        err = errno;
    }
    if (err != 0) {
        unlink(tempPath.c_str());
        return err;
    }
    // Make the rename itself durable; the new content is already safe, so a failure here is not
    // worth reporting as a failed save.
    if (const int dirFd = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return 0;
}
