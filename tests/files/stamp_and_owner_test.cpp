// What the safe write does with the identity it was given and with another user's file: a path
// that cannot be stamped is no origin, and root's write over another user's file replaces it whole
// with a new file of that user's, rather than rewriting it in place.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "whole_file.h"
#include "write_file.h"

namespace {

std::string Folder() {
    std::string tmpl = ::testing::TempDir() + "stamp_owner_XXXXXX";
    EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
    return tmpl;
}

TEST(StampFile, APathThatLeadsNowhereIsNoOrigin) {
    const std::string dir = Folder();
    FileOrigin origin;
    origin.bStamped = true;
    EXPECT_EQ(StampFile((dir + "/missing.txt").c_str(), origin), ENOENT);
    EXPECT_FALSE(origin.bStamped);
    EXPECT_EQ(origin.inode, 0u);
    rmdir(dir.c_str());
}

TEST(WriteFileSafely, RootsWriteOverAnotherUsersFileIsANewFileOfTheirs) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to own a file for another user";
    }
    constexpr uid_t OWNER = 65534;
    constexpr gid_t GROUP = 65534;
    const std::string dir = Folder();
    const std::string path = dir + "/theirs.txt";
    ASSERT_TRUE(WriteWholeFile(path, "old\n"));
    ASSERT_EQ(chown(path.c_str(), OWNER, GROUP), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const std::string bytes = "new content\n";
    EXPECT_EQ(
        WriteFileSafely(path.c_str(),
                        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())),
        WriteOutcome{});
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(ReadWholeFile(path), bytes);
    EXPECT_NE(after.st_ino, before.st_ino) << "rewritten in place, not replaced";
    EXPECT_EQ(after.st_uid, OWNER);
    EXPECT_EQ(after.st_gid, GROUP);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    unlink(path.c_str());
    rmdir(dir.c_str());
}

}  // namespace
