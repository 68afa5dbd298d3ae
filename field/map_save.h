#pragma once
// Saving a map file so that the old file survives every failure and stays what it was: its
// owner, group, permission bits, ACLs, extended attributes and hard links.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <span>

#include "field.h"

// The file a map was read from, for a save that must replace that file and no other: a rewrite of
// what was read must not land on a file another writer saved meanwhile, nor on whatever a name in
// someone else's folder has been switched to.
struct MapFileOrigin {
    bool bStamped = false;  // false: nothing was stamped, and a save with this origin is refused
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec mtime {};
    std::span<const uint8_t> bytes;  // what was read from it, set by the caller after the read
};

// Takes the identity of the file path leads to now (links followed). Call it before reading the
// file by name, so that whatever the read then met, the save replaces only this file, and only
// while it still holds the bytes that were read. Returns 0 or an errno.
int StampMapFile(const char* path, MapFileOrigin& origin);

// SaveMapFile's answer when the target is no longer the file the origin names, or no longer
// holds what was read from it.
constexpr int SAVE_FILE_CHANGED = -1;

// Writes the field in the written form over path, following symbolic links (a chain as long as
// the kernel follows) and working relative to the folder's descriptor, so that the folder cannot
// be switched under the save and paths up to PATH_MAX work.
//
// A new file is written unnamed (O_TMPFILE, else under a fresh hidden name beside the target),
// synced and then linked in. An existing file is replaced by rename only when the new file can
// be made like it in every respect (owner and group, permission bits, every extended attribute,
// which carries the ACL, one link); otherwise, and where the folder refuses a new file, the file
// is rewritten in place with its old bytes held in memory and written back if any step fails.
// Every failure leaves the old content byte for byte and nothing behind. A target that is not a
// regular file, or that is read-only (for root too), is refused untouched.
//
// With pReadFrom, the target must still be that file with those bytes, else SAVE_FILE_CHANGED.
// Returns 0, SAVE_FILE_CHANGED or the errno of the step that failed.
int SaveMapFile(const char* path, const Field& field, const MapFileOrigin* pReadFrom = nullptr);

// The steps of a save, in order, for tests that fail one or stop the process there.
enum class SaveStep {
    Begin,           // before anything is looked at
    CreateUnnamed,   // the O_TMPFILE file; a failure here falls back to a named temporary
    CreateNamed,     // the named temporary
    WriteNew,        // the new content into the new file
    KeepOwner,       // owner and group; a failure here rewrites in place
    KeepAttributes,  // extended attributes and ACL; a failure here rewrites in place
    KeepMode,        // permission bits; a failure here rewrites in place
    SyncNew,
    NameNew,  // the unnamed file gets its name
    Replace,  // the rename over the target
    WriteInPlace,
    TruncateInPlace,
    SyncInPlace,
};
// Called before each step; an answer other than 0 fails the step with that errno. Null (the
// default) runs every step. For tests only.
using SaveStepHook = int (*)(SaveStep step);
void SetSaveStepHook(SaveStepHook pfnHook);
