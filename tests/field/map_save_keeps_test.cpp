// A save keeps what the file was: owner and group, set-ID bits with them, hard links, ACLs and
// extended attributes, and a file in a folder that takes no new files; and the rewrite in place
// that keeps them gives the old bytes back when it fails half-way.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "save_fixture.h"

namespace {

// Unused on any machine we know; the tests never create accounts for them.
constexpr uid_t OWNER_UID = 54321;
constexpr uid_t MEMBER_UID = 54323;
constexpr gid_t SHARED_GID = 54322;
constexpr gid_t OTHER_GID = 54324;

using SaveKeepsTest = SaveFolderTest;

std::string Attribute(const std::string& path, const char* szName) {
    std::vector<char> value(4096);
    const ssize_t n = getxattr(path.c_str(), szName, value.data(), value.size());
    return n < 0 ? std::string("(none: ") + std::strerror(errno) + ")"
                 : std::string(value.data(), static_cast<size_t>(n));
}

// Root saving another user's file: the file stays the user's, set-ID bits and all.
TEST_F(SaveKeepsTest, RootSavingAUsersFileKeepsItsOwnerGroupAndBits) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    for (const mode_t mode : {mode_t{0640}, mode_t{04755}, mode_t{02775}}) {
        SCOPED_TRACE(mode);
        const std::string level = Path("level.txt");
        WriteFile(level, OLD_CONTENT, 0644);
        ASSERT_EQ(chown(level.c_str(), OWNER_UID, SHARED_GID), 0);
        ASSERT_EQ(chmod(level.c_str(), mode), 0);
        EXPECT_EQ(SaveMapFile(level.c_str(), SampleField()), ErrnoOutcome(0));
        const struct stat st = StatOf(level);
        EXPECT_EQ(st.st_uid, OWNER_UID);
        EXPECT_EQ(st.st_gid, SHARED_GID);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(ReadWholeFile(level), WrittenForm(SampleField()));
        EXPECT_EQ(Entries(m_dir), std::set<std::string>{"level.txt"});
    }
}

struct SaverCase {
    const char* szWho;
    uid_t uid;
    gid_t gid;  // the saver's own group, never the file's
};

// A shared, group-writable map in a shared folder keeps its owner and group whoever of the group
// saves it: its owner (who may give the new file the group) or another member (who may not give
// it the owner, so it is rewritten in place).
TEST_F(SaveKeepsTest, AGroupMemberSavingASharedFileKeepsItsOwnerAndGroup) {
    const SaverCase savers[] = {{"the owner, another primary group", OWNER_UID, OTHER_GID},
                                {"a member who is not the owner", MEMBER_UID, OTHER_GID}};
    ASSERT_EQ(chmod(m_dir.c_str(), 0755), 0);
    const std::string shared = Path("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    const std::string level = shared + "/level.txt";
    for (const SaverCase& saver : savers) {
        SCOPED_TRACE(saver.szWho);
        WriteFile(level, OLD_CONTENT, 0664);
        if (chown(level.c_str(), OWNER_UID, SHARED_GID) != 0) {
            GTEST_SKIP() << "cannot give the file to unused ids here: " << std::strerror(errno);
        }
        const int status = InChild([&] {
            if (!BecomeUser(saver.uid, saver.gid, {SHARED_GID})) {
                return CHILD_CANNOT_SWITCH;
            }
            return SaveStatus(level, SampleField());
        });
        if (status == CHILD_CANNOT_SWITCH) {
            GTEST_SKIP() << "cannot switch to unused uid and gid numbers here";
        }
        EXPECT_EQ(status, 0);
        const struct stat st = StatOf(level);
        EXPECT_EQ(st.st_uid, OWNER_UID);
        EXPECT_EQ(st.st_gid, SHARED_GID);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        EXPECT_EQ(ReadWholeFile(level), WrittenForm(SampleField()));
        EXPECT_EQ(Entries(shared), std::set<std::string>{"level.txt"});
    }
}

// The old level is longer than a map, so that the rewrite must also cut it to length.
TEST_F(SaveKeepsTest, HardLinksStayOneFileWithTheNewLevel) {
    WriteFile(Path("level.txt"), std::string(1000, '#'), 0644);
    ASSERT_EQ(link(Path("level.txt").c_str(), Path("other-name.txt").c_str()), 0);
    const ino_t inode = StatOf(Path("level.txt")).st_ino;
    EXPECT_EQ(SaveMapFile(Path("level.txt").c_str(), SampleField()), ErrnoOutcome(0));
    for (const char* name : {"level.txt", "other-name.txt"}) {
        const struct stat st = StatOf(Path(name));
        EXPECT_EQ(st.st_ino, inode) << name;
        EXPECT_EQ(st.st_nlink, 2u) << name;
        EXPECT_EQ(ReadWholeFile(Path(name)), WrittenForm(SampleField())) << name;
    }
    EXPECT_EQ(Entries(m_dir), (std::set<std::string>{"level.txt", "other-name.txt"}));
}

// The ACL travels as the extended attribute system.posix_acl_access; a file without one does not
// get the folder's default ACL, which a new file would inherit.
TEST_F(SaveKeepsTest, AclsAreKeptAndNoneIsAdded) {
    const std::string level = Path("level.txt");
    const std::string plain = Path("plain.txt");
    WriteFile(level, OLD_CONTENT, 0640);
    WriteFile(plain, OLD_CONTENT, 0640);
    const std::string setfacl = "setfacl -m u:" + std::to_string(OWNER_UID) + ":rw- '" + level +
                                "' && setfacl -d -m u:" + std::to_string(OWNER_UID) + ":rwx '" +
                                m_dir + "'";
    if (std::system((setfacl + " 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "setfacl is missing or this file system keeps no ACLs";
    }
    const std::string acl = Attribute(level, "system.posix_acl_access");
    const mode_t mode = ModeOf(level);
    // An attribute of its own, which the new file is given before the inherited ACL goes.
    ASSERT_TRUE(setxattr(plain.c_str(), "user.korridon.note", "kept", 4, 0) == 0 ||
                setxattr(plain.c_str(), "trusted.korridon.note", "kept", 4, 0) == 0);
    const ino_t plainInode = StatOf(plain).st_ino;
    EXPECT_EQ(SaveMapFile(level.c_str(), SampleField()), ErrnoOutcome(0));
    EXPECT_EQ(SaveMapFile(plain.c_str(), SampleField()), ErrnoOutcome(0));
    // Replaced whole, as any file is that a new one can be made like: the inherited ACL was taken
    // off the new file, not kept from it by rewriting the old one in place.
    EXPECT_NE(StatOf(plain).st_ino, plainInode);
    EXPECT_EQ(Attribute(level, "system.posix_acl_access"), acl);
    EXPECT_EQ(ModeOf(level), mode);
    EXPECT_EQ(getxattr(plain.c_str(), "system.posix_acl_access", nullptr, 0), -1);
    EXPECT_EQ(errno, ENODATA);
    EXPECT_EQ(ModeOf(plain), 0640u);
    EXPECT_EQ(ReadWholeFile(level), WrittenForm(SampleField()));
}

// An empty value is a value: the attribute is kept as it is, and the ones after it too.
TEST_F(SaveKeepsTest, ExtendedAttributesAreKept) {
    const std::string level = Path("level.txt");
    WriteFile(level, OLD_CONTENT, 0644);
    std::string prefix = "user.";
    if (setxattr(level.c_str(), "user.korridon.empty", "", 0, 0) != 0) {
        // tmpfs before Linux 6.6 keeps only trusted.* attributes, which root may set.
        prefix = "trusted.";
        if (setxattr(level.c_str(), "trusted.korridon.empty", "", 0, 0) != 0) {
            GTEST_SKIP() << "this file system keeps no extended attributes for this user: "
                         << std::strerror(errno);
        }
    }
    const std::string empty = prefix + "korridon.empty";
    const std::string note = prefix + "korridon.note";
    ASSERT_EQ(setxattr(level.c_str(), note.c_str(), "kept", 4, 0), 0);
    const ino_t inode = StatOf(level).st_ino;
    EXPECT_EQ(SaveMapFile(level.c_str(), SampleField()), ErrnoOutcome(0));
    EXPECT_NE(StatOf(level).st_ino, inode) << "rewritten in place, not made anew";
    EXPECT_EQ(getxattr(level.c_str(), empty.c_str(), nullptr, 0), 0);
    EXPECT_EQ(Attribute(level, note.c_str()), "kept");
    EXPECT_EQ(ReadWholeFile(level), WrittenForm(SampleField()));
    EXPECT_EQ(Entries(m_dir), std::set<std::string>{"level.txt"});
}

// A writable file in a folder that takes no new file is rewritten where it is. For root the
// folder is a read-only mount with the file mounted writable over one of its entries, as
// containers mount single files.
TEST_F(SaveKeepsTest, AWritableFileInAReadOnlyFolderIsRewrittenInPlace) {
    std::string why;
    std::string folder = Path("folder");
    std::string level = folder + "/level.txt";
    if (MountTmpfs("folder", why) && MountTmpfs("source", why)) {
        WriteFile(level, "placeholder", 0644);
        WriteFile(Path("source/level.txt"), OLD_CONTENT, 0644);
        ASSERT_TRUE(MakeReadOnly("folder"));
        ASSERT_TRUE(BindFile(Path("source/level.txt"), level));
    } else if (geteuid() != 0) {
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        WriteFile(level, OLD_CONTENT, 0644);
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    } else {
        GTEST_SKIP() << why << "; root writes into any folder but a read-only mount";
    }
    ASSERT_EQ(ReadWholeFile(level), OLD_CONTENT);
    const ino_t inode = StatOf(level).st_ino;
    EXPECT_EQ(SaveMapFile(level.c_str(), SampleField()), ErrnoOutcome(0));
    EXPECT_EQ(ReadWholeFile(level), WrittenForm(SampleField()));
    EXPECT_EQ(StatOf(level).st_ino, inode);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"level.txt"});
}

SaveStep g_failAt = SaveStep::Begin;

int FailAtStep(SaveStep step) {
    return step == g_failAt ? EIO : 0;
}

// The rewrite in place fails after some or all of the new bytes are in: the old bytes go back,
// byte for byte, at the old length, under both names.
TEST_F(SaveKeepsTest, AFailureHalfWayThroughTheRewriteInPlaceGivesTheOldBytesBack) {
    const std::string level = Path("level.txt");
    const std::string other = Path("other-name.txt");
    std::string longer;  // longer than a map, so that a missing truncation shows
    for (int i = 0; longer.size() < 500; ++i) {
        longer += "line " + std::to_string(i) + " of the old level\r\n";
    }
    struct Case {
        const char* szName;
        SaveStep step;  // the step that fails; Begin: a file-size limit cuts the write short
        std::string old;
        int expected;
    };
    const Case cases[] = {
        {"write", SaveStep::WriteInPlace, longer, EIO},
        {"truncate", SaveStep::TruncateInPlace, longer, EIO},
        {"sync", SaveStep::SyncInPlace, longer, EIO},
        {"file-size limit mid-write", SaveStep::Begin, std::string(200, '#'), EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        std::remove(other.c_str());
        WriteFile(level, c.old, 0644);
        ASSERT_EQ(link(level.c_str(), other.c_str()), 0);  // a second link: in place
        g_failAt = c.step;
        const int status = InChild([&] {
            if (c.step == SaveStep::Begin) {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{300, 300};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                    return CHILD_CANNOT_SWITCH;
                }
            } else {
                SetSaveStepHook(FailAtStep);
            }
            return SaveStatus(level, SampleField());
        });
        ASSERT_NE(status, CHILD_CANNOT_SWITCH);
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(ReadWholeFile(level), c.old);
        EXPECT_EQ(ReadWholeFile(other), c.old);
        EXPECT_EQ(StatOf(level).st_nlink, 2u);
        EXPECT_EQ(Entries(m_dir), (std::set<std::string>{"level.txt", "other-name.txt"}));
    }
}

}  // namespace
