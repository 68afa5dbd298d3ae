#include "output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "commands.h"
#include "map_file.h"
#include "texts.h"

namespace {

constexpr int MAX_TEMP_NAMES = 100;

// Writes every byte to fd; 0 or the errno of the write that failed.
int WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    const uint8_t* p = bytes.data();
    size_t nLeft = bytes.size();
    while (nLeft > 0) {
        const ssize_t n = write(fd, p, nLeft);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        p += n;
        nLeft -= static_cast<size_t>(n);
    }
    return 0;
}

// A FIFO, a device: written as it is, never created, truncated or removed.
int WriteDirectly(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno;
    }
    const int e = WriteAll(fd, bytes);
    if (close(fd) != 0 && e == 0) {
        return errno;
    }
    return e;
}

// The new content goes into a new file beside target, is synced and then renamed over it, so
// that target holds the old content or the new one, never a part. pOld: what target is now; the
// new file keeps its permission bits (and, where we may give them, its owner and group), while a
// new target gets the umask's bits, as any new file does. Whatever goes wrong, the new file is
// removed and target is left as it was. All in the folder's descriptor, under a short name of
// our own, so that neither a long name nor a long path is made longer.
int ReplaceRegularFile(const std::string& target, const std::vector<uint8_t>& bytes,
                       const struct stat* pOld) {
    const size_t nSlash = target.rfind('/');
    const std::string folder =
        nSlash == std::string::npos ? "." : target.substr(0, nSlash == 0 ? 1 : nSlash);
    const std::string name = nSlash == std::string::npos ? target : target.substr(nSlash + 1);
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return errno;
    }
    const mode_t mode = pOld != nullptr ? pOld->st_mode & 0777 : 0666;
    std::string temp;
    int fd = -1;
    int e = 0;
    for (int i = 0; i < MAX_TEMP_NAMES && fd < 0; ++i) {
        temp = ".korridon-map-" + std::to_string(getpid()) + "-" + std::to_string(i) + ".tmp";
        // O_EXCL: a file already at that name is someone else's and is left alone. Created with
        // no wider bits than the final ones, not even for a moment.
        fd =
            openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) {
            e = errno;
            break;
        }
    }
    if (fd < 0) {
        close(dirFd);
        return e != 0 ? e : EEXIST;
    }
    e = WriteAll(fd, bytes);
    if (e == 0 && pOld != nullptr) {
        // Another's file stays theirs where we may give it back (as root); else it becomes ours,
        // as a new file would, and without set-ID bits, which mode never carries.
        if (fchown(fd, pOld->st_uid, pOld->st_gid) != 0) {
            (void)fchown(fd, static_cast<uid_t>(-1), pOld->st_gid);
        }
        // The umask may have narrowed the old bits.
        if (fchmod(fd, mode) != 0) {
            e = errno;
        }
    }
    if (e == 0 && fsync(fd) != 0) {
        e = errno;
    }
    if (close(fd) != 0 && e == 0) {
        e = errno;
    }
    if (e == 0 && renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) {
        e = errno;
    }
    if (e != 0) {
        unlinkat(dirFd, temp.c_str(), 0);  // ours, made above; nothing more to do if this fails
    } else {
        fsync(dirFd);  // the rename reaches the disk with the folder; the picture is whole anyway
    }
    close(dirFd);
    return e;
}

bool IsStreamsFile(std::FILE* stream, const struct stat& st) {
    struct stat streamSt {};
    const int fd = fileno(stream);
    return fd >= 0 && fstat(fd, &streamSt) == 0 && streamSt.st_dev == st.st_dev &&
           streamSt.st_ino == st.st_ino;
}

int WriteStream(const std::vector<uint8_t>& bytes, std::FILE* stream) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
        std::fflush(stream) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

// Where the output goes decides how it is written; 0 or the errno of the step that failed.
int WriteTo(const std::vector<uint8_t>& bytes, const std::string& output, std::FILE* out) {
    struct stat st {};
    if (stat(output.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            return errno;
        }
        // A symbolic link that leads nowhere is refused rather than followed to make a file at a
        // place the link names.
        struct stat linkSt {};
        if (lstat(output.c_str(), &linkSt) == 0) {
            return ENOENT;
        }
        return ReplaceRegularFile(output, bytes, nullptr);
    }
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(st.st_mode)) {
        return WriteDirectly(output, bytes);
    }
    // /dev/stdout where standard output is a file: written as "-" is, into what the shell
    // opened (it may append), not replaced behind its back.
    if (IsStreamsFile(out, st)) {
        return WriteStream(bytes, out);
    }
    // A file that may not be written is not replaced either.
    if (access(output.c_str(), W_OK) != 0) {
        return errno;
    }
    // A symbolic link is followed, as writing through it would: the link stays and its target
    // gets the picture, the safe way, in the target's own folder.
    const std::unique_ptr<char, decltype(&free)> real(realpath(output.c_str(), nullptr), &free);
    if (real == nullptr) {
        return errno;
    }
    return ReplaceRegularFile(real.get(), bytes, &st);
}

}  // namespace

int WriteOutputFile(const std::vector<uint8_t>& bytes, const std::string& output, std::FILE* out,
                    std::FILE* err) {
    const bool bStdout = output == "-";
    const int e = bStdout ? WriteStream(bytes, out) : WriteTo(bytes, output, out);
    if (e == 0) {
        return EXIT_CLEAN;
    }
    std::fprintf(err, "%s: ", TOOL_NAME);
    std::fprintf(err, TEXT_CANNOT_WRITE, bStdout ? TEXT_STDOUT_NAME : output.c_str(),
                 std::strerror(e));
    return EXIT_TROUBLE;
}

int SaveMapTo(const std::string& path, const Field& field, const MapFileOrigin* pOrigin,
              std::FILE* err) {
    if (const int eSave = SaveMapFile(path.c_str(), field, pOrigin); eSave != 0) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_SAVE, path.c_str(),
                     eSave == SAVE_FILE_CHANGED ? TEXT_CHANGED_SINCE_READ : std::strerror(eSave));
        return EXIT_TROUBLE;
    }
    return EXIT_CLEAN;
}

int SaveMapOutput(const std::string& target, const Field& field, const MapFileOrigin* pOrigin,
                  std::FILE* out, std::FILE* err) {
    if (target == "-") {
        char text[MAP_FILE_BYTES];
        FormatMap(field, text);
        return WriteOutputFile(std::vector<uint8_t>(text, text + sizeof text), target, out, err);
    }
    return SaveMapTo(target, field, pOrigin, err);
}

int FlushOut(std::FILE* out, std::FILE* err) {
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_WRITE, TEXT_STDOUT_NAME,
                     std::strerror(errno != 0 ? errno : EIO));
        return EXIT_TROUBLE;
    }
    return EXIT_CLEAN;
}
