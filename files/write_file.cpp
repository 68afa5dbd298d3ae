#include "write_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "write_internal.h"

namespace write_detail {

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Same file, and by its size and modification time still holding what it held.
bool SameContent(const struct stat& a, const struct stat& b) {
    return SameInode(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace write_detail

using namespace write_detail;

namespace {

SaveStepHook g_pfnStepHook = nullptr;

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
    const CUniqueFd target(openat(place.dir.Get(), place.name.c_str(),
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

int write_detail::Step(SaveStep step) {
    return g_pfnStepHook != nullptr ? g_pfnStepHook(step) : 0;
}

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

namespace {

// The write itself, answering in the steps' one int: 0, an errno or one of our reasons.
int WriteFile(const char* path, std::span<const uint8_t> bytes, const WriteRules& rules) {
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

WriteOutcome Outcome(int code) {
    switch (code) {
        case WRITE_FILE_CHANGED:
            return {WriteResult::FileChanged, 0};
        case WRITE_LINK_REFUSED:
            return {WriteResult::LinkRefused, 0};
        case WRITE_IS_INPUT:
            return {WriteResult::IsInput, 0};
        case WRITE_PLANTED:
            return {WriteResult::Planted, 0};
        default:
            return ErrnoOutcome(code);
    }
}

}  // namespace

WriteOutcome WriteFileSafely(const char* path, std::span<const uint8_t> bytes,
                             const WriteRules& rules) {
    return Outcome(WriteFile(path, bytes, rules));
}
