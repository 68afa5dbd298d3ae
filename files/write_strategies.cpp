// The three ways a file is written: a new file where there is none, an existing one replaced by
// an exchange of names with a new file made like it, or rewritten in place; and a FIFO or a
// device written directly.
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "write_temporary.h"

namespace write_detail {

namespace {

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
void UndoExchange(const Place& place, CTemporary& temp, const struct stat& checked) {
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
int ExchangeWithTarget(const Place& place, CTemporary& temp, int target,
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

}  // namespace

// The new file where there is none.
int WriteNewFile(const Place& place, std::span<const uint8_t> bytes, bool bUnnamed) {
    CTemporary temp(place);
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
    CTemporary temp(place);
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
    if (const int err = Step(SaveStep::OpenTarget); err != 0) {
        return err;
    }
    const int noFollow = found.bSpecialThroughLink ? 0 : O_NOFOLLOW;
    // Blocks, for a FIFO, until a reader comes: the output is meant for one.
    const CUniqueFd fd(openat(found.place.dir.Get(), found.place.name.c_str(),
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

}  // namespace write_detail
