#pragma once
// Writing a file so that the old file survives every failure and stays what it was (its owner,
// group, permission bits, ACLs, extended attributes and hard links), and so that no other user
// can steer the write elsewhere: the path is walked one name at a time, each opened relative to
// the folder before it, and every symbolic link on the way meets the rule for shared folders.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

// The file an output was read from, for a write that must replace that file and no other: a
// rewrite of what was read must not land on a file another writer saved meanwhile, nor on
// whatever a name in someone else's folder has been switched to.
struct FileOrigin {
    bool bStamped = false;  // false: nothing was stamped, and a write with this origin is refused
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec mtime {};
    std::span<const uint8_t> bytes;  // what was read from it, set by the caller after the read
};

// Takes the identity of the file path leads to now (links followed). Call it before reading the
// file by name, so that whatever the read then met, the write replaces only this file, and only
// while it still holds the bytes that were read. Returns 0 or an errno.
int StampFile(const char* path, FileOrigin& origin);

// A file by device and inode: one of a command's inputs, which its output must not be.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};
// The identity of the file path leads to now; false when there is none (or it is standard input).
bool IdentifyFile(const char* path, FileIdentity& identity);

// What a write came to: written, refused for a reason of our own, or failed where the system said
// why. An enum for our reasons with the system's errno kept beside it, as it was, rather than one
// int holding both: so that no reason of ours can pass for an errno, nor for another library's
// answer, and strerror and the exit statuses see the errno unchanged.
enum class WriteResult {
    Written,
    SystemError,  // nErrno: the errno of the step that failed
    // The target is no longer the file that was read or checked, or no longer holds those bytes.
    FileChanged,
    // A symbolic link in a sticky folder that others may write, owned by neither the folder's
    // owner nor this process's user: not followed, whatever the machine's fs.protected_symlinks
    // says.
    LinkRefused,
    // The target is one of the inputs (WriteRules::inputs).
    IsInput,
    // The target, in a sticky folder that others may write, is a FIFO, a device or a regular
    // file owned by neither the folder's owner nor this process's user: something another user
    // put there, never opened, written or replaced, whatever fs.protected_fifos and
    // fs.protected_regular say.
    Planted,
};
struct WriteOutcome {
    WriteResult result = WriteResult::Written;
    int nErrno = 0;  // with SystemError; 0 otherwise
    bool Ok() const { return result == WriteResult::Written; }
    friend bool operator==(const WriteOutcome&, const WriteOutcome&) = default;
};
// What the system answered: 0 for written, else the errno of the failure.
constexpr WriteOutcome ErrnoOutcome(int e) {
    return e == 0 ? WriteOutcome{} : WriteOutcome{WriteResult::SystemError, e};
}

struct WriteRules {
    // With it, the target must still be that file with those bytes, else FileChanged.
    const FileOrigin* pReadFrom = nullptr;
    // Files the target must not be, through any name or link.
    std::span<const FileIdentity> inputs;
    // A FIFO, character or block device is written directly (never created, truncated or
    // removed) rather than refused.
    bool bSpecialFilesDirectly = false;
    // A path whose last name is a symbolic link is refused with ELOOP, untouched, instead of
    // followed: for a file that must be the one in its folder (a repository's .gitattributes).
    bool bNoLink = false;
    // Set to the name of the link that LinkRefused refused: path up to that link, or
    // the text of the link that led to it up to there.
    std::string* pRefusedLink = nullptr;
};

// Writes bytes as the whole content of path.
//
// A new file is written unnamed (O_TMPFILE, else under a fresh hidden name beside the target),
// synced and then linked in. An existing file is replaced by an exchange of names only when the
// new file can be made like it in every respect (owner and group, permission bits, every extended
// attribute, which carries the ACL, one link), and the exchange is undone when what came out is
// not the file that was checked; otherwise, and where the folder refuses a new file, the file is
// rewritten in place with its old bytes held in memory and written back if any step fails. Every
// failure leaves the old content byte for byte and nothing behind. A target that is a folder, or
// read-only (for root too), or (unless the rules allow it) no regular file, is refused untouched.
//
// Returns Written, one of our reasons, or SystemError with the errno of the step that failed.
WriteOutcome WriteFileSafely(const char* path, std::span<const uint8_t> bytes,
                             const WriteRules& rules = {});

// The steps of a write, in order, for tests that fail one, stop the process there, or change
// the files between two steps.
enum class SaveStep {
    Begin,           // before anything is looked at
    LookUp,          // the folder is open; the last name is looked at next
    FollowLink,      // the last name is a link that the rule allows; the kernel opens it next
    OpenTarget,      // the file found is opened next
    CreateUnnamed,   // the O_TMPFILE file; a failure here falls back to a named temporary
    CreateNamed,     // the named temporary
    WriteNew,        // the new content into the new file
    KeepOwner,       // owner and group; a failure here rewrites in place
    KeepAttributes,  // extended attributes and ACL; a failure here rewrites in place
    KeepMode,        // permission bits; a failure here rewrites in place
    SyncNew,
    NameNew,  // the unnamed file gets its name
    Replace,  // the exchange of names with the target (or the rename over it)
    // After the exchange, one step before each system call:
    CheckReplaced,  // what came out under the temporary's name is looked at (fstatat)
    CheckOld,       // the old file is looked at through its descriptor (fstat)
    LookAtOld,      // the temporary's name is looked at again before the removal (fstatat)
    RemoveOld,      // the old file, now under the temporary's name, is removed (unlinkat)
    UndoExchange,   // after a failure above, the names are exchanged back (renameat2)
    LookAtNew,      // the new file under the temporary's name is looked at (fstatat)
    RemoveNew,      // and removed (unlinkat): after the undo, or any failure once it is named
    SyncFolder,     // the folder's entries are synced; a failure here is not reported
    WriteInPlace,
    TruncateInPlace,
    SyncInPlace,
    CheckInPlace,   // the name is compared with the file that was rewritten
    WriteDirectly,  // into a FIFO or a device
};
// Called before each step; an answer other than 0 fails the step with that errno. Null (the
// default) runs every step. For tests only.
using SaveStepHook = int (*)(SaveStep step);
void SetSaveStepHook(SaveStepHook pfnHook);
