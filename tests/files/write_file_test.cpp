// The write that no other user can steer: a link in a shared folder is followed only by the
// kernel's rule, and whatever another program does to the name between two steps of a write,
// nothing outside the folder changes, nothing is left beside the file, and the file ends up
// holding the new content or what the other program put there, never a file lost unseen.

#include "write_file.h"
#include "ordinary_user.h"
#include "whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>  // FS_IOC_GETFLAGS
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>  // makedev
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;

const std::string OLD = "the old content\n";
const std::string NEW = "the new content, longer than the old\n";
const std::string THEIRS = "another writer's content\n";
const std::string SAME_SIZE = "theirs, as long\n";  // as many bytes as OLD
const std::string SECRET = "root's own file\n";

std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.insert(name);
            }
        }
        closedir(d);
    }
    return names;
}

// WriteFileSafely's answer as one int, for the tables below and a child's exit status: 0 when
// written, the errno, or one of these for our own refusals.
constexpr int WRITE_FILE_CHANGED = 201;
constexpr int WRITE_LINK_REFUSED = 202;
constexpr int WRITE_IS_INPUT = 203;
constexpr int WRITE_PLANTED = 204;

int Write(const std::string& path, const std::string& bytes, const WriteRules& rules = {}) {
    const WriteOutcome outcome = WriteFileSafely(
        path.c_str(), std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        rules);
    switch (outcome.result) {
        case WriteResult::FileChanged:
            return WRITE_FILE_CHANGED;
        case WriteResult::LinkRefused:
            return WRITE_LINK_REFUSED;
        case WriteResult::IsInput:
            return WRITE_IS_INPUT;
        case WriteResult::Planted:
            return WRITE_PLANTED;
        default:
            return outcome.nErrno;
    }
}

// A scratch folder holding a sticky folder that everyone may write (as /tmp is) and root's
// own file beside it, which no write into the shared folder may touch.
class WriteFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "write_file_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        ASSERT_EQ(chmod(m_dir.c_str(), 0755), 0);
        m_shared = m_dir + "/shared";
        ASSERT_EQ(mkdir(m_shared.c_str(), 0755), 0);
        ASSERT_EQ(chmod(m_shared.c_str(), 01777), 0);
        m_secret = m_dir + "/secret.txt";
        ASSERT_TRUE(WriteWholeFile(m_secret, SECRET));
        ASSERT_EQ(chmod(m_secret.c_str(), 0600), 0);
    }
    void TearDown() override {
        SetSaveStepHook(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    void ExpectSecretUntouched() const {
        struct stat st {};
        ASSERT_EQ(stat(m_secret.c_str(), &st), 0);
        EXPECT_EQ(ReadWholeFile(m_secret), SECRET);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_nlink, 1u);
    }

    std::string m_dir;
    std::string m_shared;
    std::string m_secret;
};

// The kernel's rule whatever the machine's setting: in the sticky shared folder a link is
// followed only when it is the folder owner's or the writer's own, at every link of a chain.
TEST_F(WriteFileTest, ALinkInASharedFolderIsFollowedOnlyWhenItsOwnersMayBeTrusted) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "links of another user need root to make";
    }
    const std::string link = m_shared + "/level.txt";
    const std::string own = m_dir + "/own.txt";  // root's, in root's folder, into the shared one
    // Folders given their bits by chmod, as mkdir's are cut by the umask.
    const auto makeFolder = [&](const std::string& name, mode_t mode, uid_t owner) {
        const std::string path = m_dir + "/" + name;
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(chown(path.c_str(), owner, NOGROUP), 0);
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path + "/l.txt";
    };
    const std::string nobodys = makeFolder("nobodys", 01777, NOBODY);  // shared, nobody's
    const std::string open = makeFolder("open", 0777, 0);              // everyone's, not sticky
    const std::string sticky = makeFolder("sticky", 01755, 0);         // sticky, root's alone
    const struct {
        const char* szName;
        std::string path;      // written
        std::string linkPath;  // the link, made by root and given to owner
        uid_t owner;
        bool bFollowed;
        std::string refused;  // the link named in the refusal
    } cases[] = {
        {"another user's link", link, link, NOBODY, false, link},
        {"the writer's own link", link, link, 0, true, ""},
        {"the folder owner's link", nobodys, nobodys, NOBODY, true, ""},
        {"another user's link at the end of a chain", own, link, NOBODY, false, link},
        {"another user's link in a folder everyone writes, not sticky", open, open, NOBODY, true,
         ""},
        {"another user's link in a sticky folder only root writes", sticky, sticky, NOBODY, true,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        ASSERT_TRUE(WriteWholeFile(m_secret, SECRET));
        unlink(link.c_str());
        unlink(own.c_str());
        ASSERT_EQ(symlink(m_secret.c_str(), c.linkPath.c_str()), 0);
        ASSERT_EQ(lchown(c.linkPath.c_str(), c.owner, NOGROUP), 0);
        if (c.path != c.linkPath) {
            ASSERT_EQ(symlink(c.linkPath.c_str(), c.path.c_str()), 0);
        }
        std::string refused;
        WriteRules rules;
        rules.pRefusedLink = &refused;
        const int err = Write(c.path, NEW, rules);
        if (c.bFollowed) {
            EXPECT_EQ(err, 0);
            EXPECT_EQ(ReadWholeFile(m_secret), NEW);
        } else {
            EXPECT_EQ(err, WRITE_LINK_REFUSED);
            EXPECT_EQ(refused, c.refused);
            ExpectSecretUntouched();
        }
        struct stat st {};
        EXPECT_EQ(lstat(c.linkPath.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        unlink(c.linkPath.c_str());
    }
    EXPECT_EQ(Entries(m_shared), std::set<std::string>{});

    // An ordinary user's own link in root's shared folder is theirs to follow.
    const std::string mine = m_dir + "/nobodys/mine.txt";
    EXPECT_EQ(ExitStatusAsOrdinaryUser([&] {
                  return WriteWholeFile(mine, OLD) && symlink(mine.c_str(), link.c_str()) == 0
                             ? Write(link, NEW)
                             : 100;
              }),
              0);
    EXPECT_EQ(ReadWholeFile(mine), NEW);
}

// The machine's own protections, as the test finds them (it changes none): the rule must hold
// whatever they are, and a failure names them.
std::string Sysctls() {
    std::string text;
    for (const char* szName : {"protected_symlinks", "protected_regular", "protected_fifos"}) {
        std::string value = ReadWholeFile(std::string("/proc/sys/fs/") + szName);
        if (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        text += std::string(" fs.") + szName + "=" + (value.empty() ? "?" : value);
    }
    return text;
}

// Runs fn as root in the parent or as nobody in a child; its answer.
int As(uid_t user, const std::function<int()>& fn) {
    return user == 0 ? fn() : ExitStatusAsOrdinaryUser(fn);
}

// The rule holds at every link of the path, not only at its last name: a folder of the path
// that is another user's link in a shared folder is refused wherever it stands, in the path
// as given or in the text of a link that led there, whatever fs.protected_symlinks says. The
// links are made by their owners themselves.
TEST_F(WriteFileTest, ALinkAnywhereInThePathMeetsTheRule) {
    SCOPED_TRACE("as found:" + Sysctls());
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's side needs root to become nobody";
    }
    const std::string priv = m_dir + "/private";  // root's own, 0700
    ASSERT_EQ(mkdir(priv.c_str(), 0700), 0);
    const std::string file = priv + "/p.txt";
    const auto makeFolder = [&](const std::string& name, mode_t mode, uid_t owner) {
        const std::string path = m_dir + "/" + name;
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(chown(path.c_str(), owner, NOGROUP), 0);
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path;
    };
    const std::string nobodys = makeFolder("nobodys", 01777, NOBODY);  // shared, nobody's
    const std::string open = makeFolder("open", 0777, 0);              // everyone's, not sticky
    const std::string sub = m_shared + "/sub";
    const std::string own = m_dir + "/own";  // root's, in root's folder
    const struct {
        const char* szName;
        std::vector<std::pair<std::string, std::string>> links;  // made in this order
        uid_t maker;  // of the last link; the ones before are root's
        std::string path;
        std::string refused;  // the link named in the refusal; empty: followed
    } cases[] = {
        {"another user's link to a folder", {{sub, priv}}, NOBODY, sub + "/p.txt", sub},
        {"another user's relative link", {{sub, "../private"}}, NOBODY, sub + "/p.txt", sub},
        {"another user's link, the name new there", {{sub, priv}}, NOBODY, sub + "/n.txt", sub},
        {"another user's link named in the text of the writer's own",
         {{own, "shared/sub/p.txt"}, {sub, priv}},
         NOBODY,
         own,
         "shared/sub"},
        {"another user's link behind the writer's own link to a folder",
         {{own, "shared/sub"}, {sub, priv}},
         NOBODY,
         own + "/p.txt",
         "shared/sub"},
        {"another user's link behind a '..'",
         {{sub, priv}},
         NOBODY,
         m_shared + "/../shared/sub/p.txt",
         m_shared + "/../shared/sub"},
        {"the writer's own link", {{sub, priv}}, 0, sub + "/p.txt", ""},
        {"a chain of the writer's own links",
         {{m_shared + "/a", "b"}, {m_shared + "/b", priv}},
         0,
         m_shared + "/a/p.txt",
         ""},
        {"the folder owner's link", {{nobodys + "/sub", priv}}, NOBODY, nobodys + "/sub/p.txt", ""},
        {"another user's link in a folder everyone writes, not sticky",
         {{open + "/sub", priv}},
         NOBODY,
         open + "/sub/p.txt",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        ASSERT_TRUE(WriteWholeFile(file, SECRET));
        ASSERT_EQ(chmod(file.c_str(), 0600), 0);
        for (size_t i = 0; i < c.links.size(); ++i) {
            const auto& [link, text] = c.links[i];
            const uid_t maker = i + 1 == c.links.size() ? c.maker : 0;
            ASSERT_EQ(As(maker, [&] { return symlink(text.c_str(), link.c_str()) == 0 ? 0 : 1; }),
                      0)
                << link;
        }
        std::string refused;
        WriteRules rules;
        rules.pRefusedLink = &refused;
        const int err = Write(c.path, NEW, rules);
        if (c.refused.empty()) {
            EXPECT_EQ(err, 0);
            EXPECT_EQ(ReadWholeFile(file), NEW);
        } else {
            EXPECT_EQ(err, WRITE_LINK_REFUSED);
            EXPECT_EQ(refused, c.refused);
            EXPECT_EQ(ReadWholeFile(file), SECRET);
        }
        EXPECT_EQ(Entries(priv), std::set<std::string>{"p.txt"});
        for (const auto& link : c.links) {
            ASSERT_EQ(unlink(link.first.c_str()), 0);
        }
    }
    ExpectSecretUntouched();

    // As many links as the kernel follows in one path, 40, all of them folders; one more is a
    // loop.
    std::string first = priv;
    for (int i = 1; i <= 41; ++i) {
        const std::string link = m_dir + "/l" + std::to_string(i);
        ASSERT_EQ(symlink(first.c_str(), link.c_str()), 0);
        first = link;
        if (i >= 40) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Write(link + "/p.txt", OLD), i == 40 ? 0 : ELOOP);
        }
    }
    EXPECT_EQ(ReadWholeFile(file), OLD);
}

// What another user left under the output's name in a shared folder is refused as the
// kernel's protected_fifos and protected_regular would refuse it, whatever they say: nothing is
// opened, written or replaced, and a FIFO of theirs does not block the write. Elsewhere, and
// for the folder's owner's files and the writer's own, a file keeps its owner as before.
TEST_F(WriteFileTest, WhatAnotherUserPutUnderTheNameInASharedFolderIsRefused) {
    SCOPED_TRACE("as found:" + Sysctls());
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's side needs root to become nobody";
    }
    constexpr uid_t THIRD = 4321;  // a user who is neither nobody nor root
    const std::string nobodys = m_dir + "/nobodys";
    ASSERT_EQ(mkdir(nobodys.c_str(), 0700), 0);
    ASSERT_EQ(chown(nobodys.c_str(), NOBODY, NOGROUP), 0);
    ASSERT_EQ(chmod(nobodys.c_str(), 01777), 0);
    const std::string open = m_dir + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    const std::string own = m_dir + "/own.txt";  // root's link to the shared folder's file
    enum Kind { REGULAR, FIFO, DEVICE, BLOCK_DEVICE, SOCKET };
    const struct {
        const char* szName;
        std::string folder;
        Kind kind;
        uid_t owner;   // of what is under the name
        uid_t writer;  // root or nobody
        bool bThroughLink;
        bool bRefused;
    } cases[] = {
        {"another user's file", m_shared, REGULAR, NOBODY, 0, false, true},
        {"another user's FIFO", m_shared, FIFO, NOBODY, 0, false, true},
        {"another user's device", m_shared, DEVICE, NOBODY, 0, false, true},
        {"another user's block device", m_shared, BLOCK_DEVICE, NOBODY, 0, false, true},
        {"another user's file through the writer's own link", m_shared, REGULAR, NOBODY, 0, true,
         true},
        {"a third user's file, nobody writing", m_shared, REGULAR, THIRD, NOBODY, false, true},
        {"the writer's own file", m_shared, REGULAR, NOBODY, NOBODY, false, false},
        {"the folder owner's file", m_shared, REGULAR, 0, 0, false, false},
        {"the folder owner's file in another's folder", nobodys, REGULAR, NOBODY, 0, false, false},
        {"another user's file in a folder that is not sticky", open, REGULAR, NOBODY, 0, false,
         false},
        // No file to write, whoever's it is: refused as what it is, not as planted.
        {"another user's socket", m_shared, SOCKET, NOBODY, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        const std::string out = c.folder + "/out.txt";
        bool bMade = false;
        switch (c.kind) {
            case REGULAR:
                bMade = WriteWholeFile(out, OLD) && chmod(out.c_str(), 0666) == 0;
                break;
            case FIFO:
                bMade = mkfifo(out.c_str(), 0666) == 0 && chmod(out.c_str(), 0666) == 0;
                break;
            case DEVICE:
                bMade = mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // as /dev/null
                if (!bMade && errno == EPERM) {
                    continue;  // no devices may be made here
                }
                break;
            case BLOCK_DEVICE:
                // A number no driver has: were it ever opened, nothing could be written.
                bMade = mknod(out.c_str(), S_IFBLK | 0666, makedev(0, 0)) == 0;
                if (!bMade && errno == EPERM) {
                    continue;
                }
                break;
            case SOCKET:
                bMade = mknod(out.c_str(), S_IFSOCK | 0666, 0) == 0;
                break;
        }
        ASSERT_TRUE(bMade);
        ASSERT_EQ(lchown(out.c_str(), c.owner, NOGROUP), 0);
        if (c.bThroughLink) {
            ASSERT_EQ(symlink(out.c_str(), own.c_str()), 0);
        }
        // A reader, so that a FIFO that is written does not block the test.
        const int reader = c.kind == FIFO ? ::open(out.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        struct stat before {};
        ASSERT_EQ(lstat(out.c_str(), &before), 0);
        const std::set<std::string> names = Entries(c.folder);
        WriteRules rules;
        rules.bSpecialFilesDirectly = true;
        const std::string path = c.bThroughLink ? own : out;
        const int err = As(c.writer, [&] {
            const int e = Write(path, NEW, rules);
            return e == WRITE_PLANTED ? 100 : e == 0 ? 0 : e == EINVAL ? 2 : 1;
        });
        struct stat after {};
        ASSERT_EQ(lstat(out.c_str(), &after), 0);
        EXPECT_EQ(Entries(c.folder), names);
        EXPECT_EQ(after.st_uid, c.owner);
        if (c.bRefused) {
            EXPECT_EQ(err, 100);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            if (c.kind == REGULAR) {
                EXPECT_EQ(ReadWholeFile(out), OLD);
            }
            if (reader >= 0) {
                char byte = 0;
                EXPECT_LE(read(reader, &byte, 1), 0) << "the FIFO was written";
            }
        } else if (c.kind == SOCKET) {
            EXPECT_EQ(err, 2);
            EXPECT_EQ(after.st_ino, before.st_ino);
        } else {
            EXPECT_EQ(err, 0);
            EXPECT_EQ(ReadWholeFile(out), NEW);
            EXPECT_EQ(after.st_mode & 07777, 0666u);
        }
        if (reader >= 0) {
            close(reader);
        }
        unlink(out.c_str());
        unlink(own.c_str());
    }
}

// ---- races: the hook changes the files between two steps

std::function<void()> g_change;
SaveStep g_changeAt = SaveStep::Begin;
bool g_bChanged = false;

int ChangeOnce(SaveStep step) {
    if (step == g_changeAt && !g_bChanged) {
        g_bChanged = true;
        g_change();
    }
    return 0;
}

constexpr int LAST_STEP = static_cast<int>(SaveStep::WriteDirectly);

// In the shared folder another user can only put something under a name that is free: their
// link made there at any step of root's write of a new file is never followed, and the new file
// is either root's own under the name or not made.
TEST_F(WriteFileTest, AnotherUsersLinkMadeAtAFreeNameAtAnyStepIsNeverFollowed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's side needs root to become nobody";
    }
    const std::string out = m_shared + "/out.txt";
    SetSaveStepHook(ChangeOnce);
    for (int step = 0; step <= LAST_STEP; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        g_changeAt = static_cast<SaveStep>(step);
        g_bChanged = false;
        g_change = [&] {
            // Fails, harmlessly, where root's file is already there.
            ExitStatusAsOrdinaryUser(
                [&] { return symlink(m_secret.c_str(), out.c_str()) == 0 ? 0 : 1; });
        };
        const int err = Write(out, NEW);
        ExpectSecretUntouched();
        struct stat st {};
        ASSERT_EQ(lstat(out.c_str(), &st), 0);
        if (err == 0) {
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_uid, 0u);
            EXPECT_EQ(ReadWholeFile(out), NEW);
        } else {
            EXPECT_TRUE(err == WRITE_LINK_REFUSED || err == EEXIST) << err;
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
        EXPECT_EQ(Entries(m_shared), std::set<std::string>{"out.txt"});
        ASSERT_EQ(unlink(out.c_str()), 0);
    }
}

// Nobody owns the output, and swaps it for a link to root's file between any two steps of
// root's write (with one link to it, replaced by an exchange, and with two, rewritten in place),
// in the shared sticky folder and in a folder of nobody's own. Root's file never changes; the
// write either succeeds, its file then being the one under the name unless the swap came after it
// was done, or is refused, the name then holding nobody's link. In the shared folder nobody's
// file is never root's to write, so there every write is refused. (In nobody's own folder a link
// there before the lookup is followed, as any link of the folder's owner is, so the swap is tried
// only after it.)
TEST_F(WriteFileTest, AnotherUsersLinkSwappedInAtAnyStepNeverRedirectsTheWrite) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's side needs root to become nobody";
    }
    const std::string nobodys = m_dir + "/nobodys";
    ASSERT_EQ(mkdir(nobodys.c_str(), 0755), 0);
    ASSERT_EQ(chown(nobodys.c_str(), NOBODY, NOGROUP), 0);
    SetSaveStepHook(ChangeOnce);
    for (const std::string& folder : {m_shared, nobodys}) {
        for (const bool bLinked : {false, true}) {
            const std::string out = folder + "/out.txt";
            const std::string second = folder + "/second.txt";
            const int first = folder == m_shared ? 0 : static_cast<int>(SaveStep::LookUp) + 1;
            for (int step = first; step <= LAST_STEP; ++step) {
                SCOPED_TRACE(folder + (bLinked ? ", two links" : "") + ", step " +
                             std::to_string(step));
                unlink(out.c_str());
                unlink(second.c_str());
                ASSERT_EQ(ExitStatusAsOrdinaryUser([&] {
                              return WriteWholeFile(out, OLD) && chmod(out.c_str(), 0666) == 0 &&
                                             (!bLinked || link(out.c_str(), second.c_str()) == 0)
                                         ? 0
                                         : 1;
                          }),
                          0);
                g_changeAt = static_cast<SaveStep>(step);
                g_bChanged = false;
                g_change = [&] {
                    EXPECT_EQ(ExitStatusAsOrdinaryUser([&] {
                                  return unlink(out.c_str()) == 0 &&
                                                 symlink(m_secret.c_str(), out.c_str()) == 0
                                             ? 0
                                             : 1;
                              }),
                              0);
                };
                const int err = Write(out, NEW);
                ExpectSecretUntouched();
                struct stat st {};
                ASSERT_EQ(lstat(out.c_str(), &st), 0);
                const bool bSwappedLate = step >= static_cast<int>(SaveStep::CheckReplaced) &&
                                          step != static_cast<int>(SaveStep::WriteInPlace) &&
                                          step != static_cast<int>(SaveStep::TruncateInPlace) &&
                                          step != static_cast<int>(SaveStep::SyncInPlace) &&
                                          step != static_cast<int>(SaveStep::CheckInPlace);
                const bool bShared = folder == m_shared;
                if (!g_bChanged) {
                    // A step this write does not take, or one after nobody's file was refused.
                    EXPECT_EQ(err, bShared ? WRITE_PLANTED : 0);
                    EXPECT_EQ(ReadWholeFile(out), bShared ? OLD : NEW);
                } else if (err == 0) {
                    EXPECT_FALSE(bShared) << "nobody's file in the shared folder was written";
                    EXPECT_TRUE(bSwappedLate) << "succeeded although the file was swapped";
                } else {
                    EXPECT_TRUE(err == WRITE_FILE_CHANGED || err == WRITE_LINK_REFUSED) << err;
                    EXPECT_TRUE(S_ISLNK(st.st_mode));
                }
                if (bLinked) {
                    // The file nobody unlinked from the name keeps its old bytes, or the new ones
                    // where the write was done before the swap.
                    const std::string left = ReadWholeFile(second);
                    EXPECT_TRUE(left == OLD || (left == NEW && err == 0)) << left;
                }
                std::set<std::string> expected{"out.txt"};
                if (bLinked) {
                    expected.insert("second.txt");
                }
                EXPECT_EQ(Entries(folder), expected);
            }
        }
    }
}

// Another writer of the same user saves the file (a new file renamed over it), or rewrites it in
// place, between any two steps: their save is never lost unseen. Before the file was looked at,
// the write simply replaces theirs; after, it either is refused, or (when they came after the
// exchange) theirs is what stays.
TEST_F(WriteFileTest, AnotherWritersSaveAtAnyStepIsNeverLostUnseen) {
    const std::string out = m_dir + "/out.txt";
    SetSaveStepHook(ChangeOnce);
    const struct {
        const char* szName;
        std::function<void()> change;
        std::string theirs;
    } writers[] = {
        {"saved by rename",
         [&] {
             ASSERT_TRUE(WriteWholeFile(m_dir + "/theirs.new", THEIRS));
             ASSERT_EQ(rename((m_dir + "/theirs.new").c_str(), out.c_str()), 0);
         },
         THEIRS},
        {"rewritten in place", [&] { ASSERT_TRUE(WriteWholeFile(out, THEIRS)); }, THEIRS},
        // within the same second, so that only the nanoseconds tell
        {"rewritten in place with as many bytes",
         [&] { ASSERT_TRUE(WriteWholeFile(out, SAME_SIZE)); }, SAME_SIZE},
    };
    for (const auto& writer : writers) {
        for (int step = 0; step <= LAST_STEP; ++step) {
            SCOPED_TRACE(std::string(writer.szName) + ", step " + std::to_string(step));
            ASSERT_TRUE(WriteWholeFile(out, OLD));
            g_changeAt = static_cast<SaveStep>(step);
            g_bChanged = false;
            g_change = writer.change;
            const int err = Write(out, NEW);
            const std::string now = ReadWholeFile(out);
            if (!g_bChanged || step <= static_cast<int>(SaveStep::LookUp)) {
                EXPECT_EQ(err, 0);
                EXPECT_EQ(now, NEW);
            } else if (err == 0) {
                // Done before they came, or theirs came after the exchange and stays.
                EXPECT_TRUE(now == NEW || now == writer.theirs) << now;
                EXPECT_TRUE(now == writer.theirs || step >= static_cast<int>(SaveStep::RemoveOld))
                    << "their save was lost";
            } else {
                EXPECT_EQ(err, WRITE_FILE_CHANGED);
                EXPECT_EQ(now, writer.theirs);
            }
            EXPECT_EQ(Entries(m_dir), (std::set<std::string>{"out.txt", "secret.txt", "shared"}));
        }
    }
}

std::string g_plantIn;                   // the shared folder
std::set<std::string> g_temporaryNames;  // every name but the output's seen there so far

int PlantAtTemporaryNames(SaveStep step) {
    for (const std::string& name : Entries(g_plantIn)) {
        if (name != "out.txt") {
            g_temporaryNames.insert(name);
        }
    }
    if (step == g_changeAt) {
        for (const std::string& name : g_temporaryNames) {
            ExitStatusAsOrdinaryUser(
                [&] { return WriteWholeFile(g_plantIn + "/" + name, THEIRS) ? 0 : 1; });
        }
    }
    return 0;
}

// The temporary's name is free once the write is done with it, and another user may then put a
// file of theirs there at any step: the write never takes it in under the output's name.
TEST_F(WriteFileTest, AFileAnotherUserPutsUnderTheTemporarysNameIsNeverTakenIn) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "another user's side needs root to become nobody";
    }
    const std::string out = m_shared + "/out.txt";
    g_plantIn = m_shared;
    SetSaveStepHook(PlantAtTemporaryNames);
    for (int step = 0; step <= LAST_STEP; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_TRUE(WriteWholeFile(out, OLD));
        g_changeAt = static_cast<SaveStep>(step);
        g_temporaryNames.clear();
        const int err = Write(out, NEW);
        struct stat st {};
        ASSERT_EQ(lstat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(ReadWholeFile(out), err == 0 ? NEW : OLD);
        for (const std::string& name : Entries(m_shared)) {
            ASSERT_EQ(unlink((m_shared + "/" + name).c_str()), 0);
        }
    }
}

// A link switched for another one after it was looked at: whatever the kernel then follows, the
// write goes only where the link that was checked leads, or nowhere. (Switched before the
// lookup, the new link is simply the one that is followed.)
TEST_F(WriteFileTest, ALinkSwitchedAfterItWasLookedAtNeverRedirectsTheWrite) {
    const std::string own = m_dir + "/own";
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    const std::string target = own + "/target.txt";
    const std::string link = own + "/level.txt";
    SetSaveStepHook(ChangeOnce);
    for (int step = static_cast<int>(SaveStep::LookUp) + 1; step <= LAST_STEP; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_TRUE(WriteWholeFile(target, OLD));
        unlink(link.c_str());
        ASSERT_EQ(symlink("target.txt", link.c_str()), 0);
        g_changeAt = static_cast<SaveStep>(step);
        g_bChanged = false;
        g_change = [&] {
            ASSERT_EQ(unlink(link.c_str()), 0);
            ASSERT_EQ(symlink(m_secret.c_str(), link.c_str()), 0);
        };
        const int err = Write(link, NEW);
        ExpectSecretUntouched();
        const std::string now = ReadWholeFile(target);
        if (err == 0) {
            EXPECT_EQ(now, NEW);
        } else {
            EXPECT_EQ(err, WRITE_FILE_CHANGED);
            EXPECT_EQ(now, OLD);
        }
        EXPECT_EQ(Entries(own), (std::set<std::string>{"level.txt", "target.txt"}));
    }
}

// A FIFO swapped for another after it was looked at: the one that was checked is not there any
// more, so neither is written, and the new one, whoever made it, gets nothing.
TEST_F(WriteFileTest, AFifoSwappedAfterItWasLookedAtIsNotWritten) {
    const std::string fifo = m_dir + "/fifo";
    const std::string other = m_dir + "/other-fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(other.c_str(), 0644), 0);
    // Readers on both, so that opening either for writing does not block.
    const int first = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int second = open(other.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    SetSaveStepHook(ChangeOnce);
    g_changeAt = SaveStep::OpenTarget;
    g_bChanged = false;
    g_change = [&] { ASSERT_EQ(rename(other.c_str(), fifo.c_str()), 0); };
    WriteRules direct;
    direct.bSpecialFilesDirectly = true;
    EXPECT_EQ(Write(fifo, NEW, direct), WRITE_FILE_CHANGED);
    EXPECT_TRUE(g_bChanged);
    char byte = 0;
    EXPECT_LE(read(first, &byte, 1), 0) << "the FIFO that was looked at was written";
    EXPECT_LE(read(second, &byte, 1), 0) << "the FIFO swapped in was written";
    close(first);
    close(second);
}

std::set<SaveStep> g_failing;  // each fails the first time it is reached

int FailEachOnce(SaveStep step) {
    return g_failing.erase(step) != 0 ? EIO : 0;
}

// Every system call after the exchange of names fails in turn, alone and together with the
// exchange back: the failure is reported, and the name holds the old file with the new one gone,
// or (where the names could not go back) the new file with the old one gone. Only when the new
// file cannot even be looked at once the names went back does it stay, under its hidden name.
TEST_F(WriteFileTest, AFailureAfterTheExchangeIsReportedAndLeavesOneFileUnderTheName) {
    const std::string own = m_dir + "/own";
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    const std::string out = own + "/out.txt";
    SetSaveStepHook(FailEachOnce);
    using S = SaveStep;
    const struct {
        std::set<SaveStep> failing;
        bool bReported;
        const std::string& left;  // under the name
        bool bNewLeftHidden;
    } cases[] = {
        {{S::CheckReplaced}, true, OLD, false},
        {{S::CheckOld}, true, OLD, false},
        {{S::LookAtOld}, true, OLD, false},
        {{S::RemoveOld}, true, OLD, false},
        {{S::SyncFolder}, false, NEW, false},    // the content is safe already
        {{S::UndoExchange}, false, NEW, false},  // never reached
        {{S::CheckReplaced, S::UndoExchange}, true, NEW, false},
        {{S::CheckOld, S::UndoExchange}, true, NEW, false},
        {{S::LookAtOld, S::UndoExchange}, true, NEW, false},
        {{S::RemoveOld, S::UndoExchange}, true, NEW, false},
        {{S::CheckReplaced, S::LookAtNew}, true, OLD, true},
        {{S::CheckReplaced, S::RemoveNew}, true, OLD, true},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const SaveStep step : c.failing) {
            name += std::to_string(static_cast<int>(step)) + " ";
        }
        SCOPED_TRACE("failing steps " + name);
        ASSERT_TRUE(WriteWholeFile(out, OLD));
        g_failing = c.failing;
        const int err = Write(out, NEW);
        EXPECT_EQ(err, c.bReported ? EIO : 0);
        EXPECT_EQ(ReadWholeFile(out), c.left);
        std::set<std::string> names = Entries(own);
        EXPECT_EQ(names.erase("out.txt"), 1u);
        if (c.bNewLeftHidden) {
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(ReadWholeFile(own + "/" + *names.begin()), NEW);
            ASSERT_EQ(unlink((own + "/" + *names.begin()).c_str()), 0);
        } else {
            EXPECT_EQ(names, std::set<std::string>{});
        }
    }
}

std::string g_watched;
bool g_bTemporarySeen = false;

// Before the new file has its name, the folder holds no more than the target.
int WatchFolder(SaveStep step) {
    if (step < SaveStep::NameNew) {
        for (const std::string& name : Entries(g_watched)) {
            g_bTemporarySeen = g_bTemporarySeen || name != "out.txt";
        }
    }
    return 0;
}

// An ordinary user's new file is written unnamed too (linked in through /proc where the kernel
// wants privilege to link a descriptor), so the folder never shows a half-made temporary, new
// file or replaced; and their write goes through wherever the file's and the folder's bits let
// it: a folder they may not list, a file they may write in a folder they may not.
TEST_F(WriteFileTest, AnOrdinaryUserWritesWhereverTheBitsAllowAndShowsNoTemporary) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to become nobody";
    }
    const std::string nobodys = m_dir + "/nobodys";
    ASSERT_EQ(mkdir(nobodys.c_str(), 0700), 0);
    ASSERT_EQ(chown(nobodys.c_str(), NOBODY, NOGROUP), 0);
    const std::string out = nobodys + "/out.txt";
    g_watched = nobodys;
    SetSaveStepHook(WatchFolder);
    for (const std::string& content : {OLD, NEW}) {  // made, then replaced
        EXPECT_EQ(ExitStatusAsOrdinaryUser([&] {
                      const int err = Write(out, content);
                      return err != 0 ? err : g_bTemporarySeen ? 100 : 0;
                  }),
                  0);
    }
    EXPECT_EQ(ReadWholeFile(out), NEW);
    EXPECT_EQ(Entries(nobodys), std::set<std::string>{"out.txt"});

    // A folder of theirs they may enter and write but not list takes the write all the same.
    ASSERT_EQ(chmod(nobodys.c_str(), 0300), 0);
    for (const std::string& content : {OLD, NEW}) {  // replaced, then made anew
        EXPECT_EQ(ExitStatusAsOrdinaryUser([&] { return Write(out, content); }), 0);
        EXPECT_EQ(ReadWholeFile(out), content);
        if (content == OLD) {
            ASSERT_EQ(unlink(out.c_str()), 0);
        }
    }
    ASSERT_EQ(chmod(nobodys.c_str(), 0700), 0);

    // Root's file that everyone may write, in root's folder: rewritten where it is.
    const std::string roots = m_dir + "/roots.txt";
    ASSERT_TRUE(WriteWholeFile(roots, OLD));
    ASSERT_EQ(chmod(roots.c_str(), 0666), 0);
    EXPECT_EQ(ExitStatusAsOrdinaryUser([&] { return Write(roots, NEW); }), 0);
    EXPECT_EQ(ReadWholeFile(roots), NEW);
}

std::string g_appearing;  // made by another writer at the rename, when set
std::string g_closing;    // a folder made append-only at the rename, when set

// Sets or clears a flag of the folder (immutable, append-only); false where the file system or
// the user cannot.
bool SetFolderFlag(const std::string& folder, int flag, bool bOn) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    const bool bDone =
        fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
        (flags = bOn ? flags | flag : flags & ~flag, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (fd >= 0) {
        close(fd);
    }
    return bDone;
}

bool SetImmutable(const std::string& folder, bool bOn) {
    return SetFolderFlag(folder, FS_IMMUTABLE_FL, bOn);
}

int NoUnnamedFiles(SaveStep step) {
    if (step == SaveStep::CreateUnnamed) {
        return EOPNOTSUPP;
    }
    if (step == SaveStep::Replace && !g_appearing.empty()) {
        EXPECT_TRUE(WriteWholeFile(g_appearing, THEIRS));
    }
    if (step == SaveStep::Replace && !g_closing.empty()) {
        EXPECT_TRUE(SetFolderFlag(g_closing, FS_APPEND_FL, true));
    }
    return 0;
}

// Where the folder cannot hold unnamed files, a new file is written under a fresh name and
// renamed to its own, but only where no file came meanwhile.
TEST_F(WriteFileTest, WithoutUnnamedFilesANewFileIsRenamedInOnlyWhereNoneCameMeanwhile) {
    const std::string out = m_dir + "/out.txt";
    SetSaveStepHook(NoUnnamedFiles);
    g_appearing.clear();
    EXPECT_EQ(Write(out, NEW), 0);
    EXPECT_EQ(ReadWholeFile(out), NEW);
    ASSERT_EQ(unlink(out.c_str()), 0);
    g_appearing = out;
    EXPECT_EQ(Write(out, NEW), EEXIST);
    EXPECT_EQ(ReadWholeFile(out), THEIRS);
    EXPECT_EQ(Entries(m_dir), (std::set<std::string>{"out.txt", "secret.txt", "shared"}));
    g_appearing.clear();

    // A folder that takes new names but lets none go (append-only) at the rename: the refusal
    // is reported, and the temporary is not linked in under the name instead.
    const std::string folder = m_dir + "/folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    if (!SetFolderFlag(folder, FS_APPEND_FL, true) || !SetFolderFlag(folder, FS_APPEND_FL, false)) {
        GTEST_SKIP() << "no append-only folders here: " << std::strerror(errno);
    }
    g_closing = folder;
    const int err = Write(folder + "/out.txt", NEW);
    g_closing.clear();
    ASSERT_TRUE(SetFolderFlag(folder, FS_APPEND_FL, false));
    EXPECT_EQ(err, EPERM);
    for (const std::string& name : Entries(folder)) {
        EXPECT_NE(name, "out.txt");
    }
}

int g_lookUpFolderMode = -1;  // the mode the folder has at the lookup, when set
std::string g_lookUpFolder;

// Takes the right to search the folder away for the lookup alone.
int NoSearchAtTheLookUp(SaveStep step) {
    if (g_lookUpFolderMode >= 0) {
        chmod(g_lookUpFolder.c_str(), step == SaveStep::LookUp ? g_lookUpFolderMode : 0777);
    }
    return 0;
}

// A name that cannot be looked at is reported, and never taken for a free one, though the folder
// would take a new file a step later.
TEST_F(WriteFileTest, ANameThatCannotBeLookedAtIsNotTakenForAFreeOne) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "nobody's side needs root to become nobody";
    }
    g_lookUpFolder = m_dir + "/nobodys";
    ASSERT_EQ(mkdir(g_lookUpFolder.c_str(), 0777), 0);
    ASSERT_EQ(chown(g_lookUpFolder.c_str(), NOBODY, NOGROUP), 0);
    g_lookUpFolderMode = 0666;
    SetSaveStepHook(NoSearchAtTheLookUp);
    EXPECT_EQ(ExitStatusAsOrdinaryUser([&] { return Write(g_lookUpFolder + "/out.txt", NEW); }),
              EACCES);
    g_lookUpFolderMode = -1;
    ASSERT_EQ(chmod(g_lookUpFolder.c_str(), 0777), 0);
    EXPECT_EQ(Entries(g_lookUpFolder), std::set<std::string>{});
}

// A set-group-ID file of a group its writer is not in (given by a set-group-ID folder): the
// kernel would silently drop the bit from a new file, so the file is rewritten where it is. Some
// kernels drop the bit on any such write too; there only the content is checked.
TEST_F(WriteFileTest, ASetGroupIdBitTheWriterCannotSetKeepsTheFileWhereItIs) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to become nobody";
    }
    constexpr gid_t OTHER_GROUP = 4321;  // one nobody is not in
    const std::string folder = m_dir + "/setgid";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), NOBODY, OTHER_GROUP), 0);
    ASSERT_EQ(chmod(folder.c_str(), 02777), 0);
    const std::string out = folder + "/out.txt";
    const std::string probe = folder + "/probe.txt";
    for (const std::string& path : {out, probe}) {
        ASSERT_TRUE(WriteWholeFile(path, OLD));
        ASSERT_EQ(chown(path.c_str(), NOBODY, OTHER_GROUP), 0);
        ASSERT_EQ(chmod(path.c_str(), 02666), 0);
    }
    ASSERT_EQ(ExitStatusAsOrdinaryUser([&] { return WriteWholeFile(probe, NEW) ? 0 : 1; }), 0);
    struct stat st {};
    ASSERT_EQ(stat(probe.c_str(), &st), 0);
    const bool bKeptInPlace = (st.st_mode & S_ISGID) != 0;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    const ino_t inode = st.st_ino;

    EXPECT_EQ(ExitStatusAsOrdinaryUser([&] { return Write(out, NEW); }), 0);
    EXPECT_EQ(ReadWholeFile(out), NEW);
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(st.st_gid, OTHER_GROUP);
    if (bKeptInPlace) {
        EXPECT_EQ(st.st_mode & 07777, 02666u);
    }
}

// The rule for a file that may not be written is the same for every user: nobody's write
// over root's file, and over their own file without write bits, is refused, as root's is.
TEST_F(WriteFileTest, AFileWithoutWritePermissionIsRefusedAsTheUserAndAsRoot) {
    const std::string roots = m_shared + "/roots.txt";
    ASSERT_TRUE(WriteWholeFile(roots, OLD));
    ASSERT_EQ(chmod(roots.c_str(), 0644), 0);
    const std::string bare = m_shared + "/bare.txt";
    ASSERT_TRUE(WriteWholeFile(bare, OLD));
    ASSERT_EQ(chmod(bare.c_str(), 0444), 0);
    EXPECT_EQ(Write(bare, NEW), EACCES);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(bare.c_str(), NOBODY, NOGROUP), 0);
        EXPECT_EQ(ExitStatusAsOrdinaryUser([&] { return Write(roots, NEW); }), EACCES);
        EXPECT_EQ(ExitStatusAsOrdinaryUser([&] { return Write(bare, NEW); }), EACCES);
    }
    EXPECT_EQ(ReadWholeFile(roots), OLD);
    EXPECT_EQ(ReadWholeFile(bare), OLD);
    EXPECT_EQ(Entries(m_shared), (std::set<std::string>{"bare.txt", "roots.txt"}));
}

// An output that is an input is refused through any name; a FIFO is written directly only when
// the rules allow it, and neither is ever replaced.
TEST_F(WriteFileTest, InputsAndSpecialFilesAreNeverReplaced) {
    const std::string input = m_dir + "/input.txt";
    ASSERT_TRUE(WriteWholeFile(input, OLD));
    ASSERT_EQ(link(input.c_str(), (m_dir + "/other-name.txt").c_str()), 0);
    ASSERT_EQ(symlink("input.txt", (m_dir + "/link.txt").c_str()), 0);
    FileIdentity identity;
    ASSERT_TRUE(IdentifyFile(input.c_str(), identity));
    WriteRules rules;
    rules.inputs = std::span(&identity, 1);
    for (const char* name : {"/input.txt", "/other-name.txt", "/link.txt"}) {
        EXPECT_EQ(Write(m_dir + name, NEW, rules), WRITE_IS_INPUT) << name;
    }
    EXPECT_EQ(ReadWholeFile(input), OLD);

    const std::string fifo = m_dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(Write(fifo, NEW), EINVAL);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    WriteRules direct;
    direct.bSpecialFilesDirectly = true;
    EXPECT_EQ(Write(fifo, NEW, direct), 0);
    std::string got(NEW.size(), '\0');
    EXPECT_EQ(read(reader, got.data(), got.size()), static_cast<ssize_t>(NEW.size()));
    EXPECT_EQ(got, NEW);
    close(reader);
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A magic link of /proc leads to a pipe only when the kernel follows it: its text is no path.
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    EXPECT_EQ(Write("/proc/self/fd/" + std::to_string(ends[1]), NEW, direct), 0);
    got.assign(NEW.size(), '\0');
    EXPECT_EQ(read(ends[0], got.data(), got.size()), static_cast<ssize_t>(NEW.size()));
    EXPECT_EQ(got, NEW);
    close(ends[0]);
    close(ends[1]);

    // The magic link of a file deleted while open reads "NAME (deleted)", here the name of
    // another file: the kernel leads to the deleted one, so neither is written.
    const std::string gone = m_dir + "/gone.txt";
    ASSERT_TRUE(WriteWholeFile(gone, OLD));
    const int held = open(gone.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(unlink(gone.c_str()), 0);
    ASSERT_TRUE(WriteWholeFile(gone + " (deleted)", THEIRS));
    EXPECT_EQ(Write("/proc/self/fd/" + std::to_string(held), NEW), WRITE_FILE_CHANGED);
    EXPECT_EQ(ReadWholeFile(gone + " (deleted)"), THEIRS);
    close(held);

    // A descriptor's magic link tells a size of 64 whatever its text: a longer path is read
    // whole, and the file it names is the one written.
    const std::string deep = m_dir + "/" + std::string(100, 'd') + ".txt";
    ASSERT_TRUE(WriteWholeFile(deep, OLD));
    const int open = ::open(deep.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(open, 0);
    EXPECT_EQ(Write("/proc/self/fd/" + std::to_string(open), NEW), 0);
    close(open);
    EXPECT_EQ(ReadWholeFile(deep), NEW);
}

// bNoLink: the last name must be the file itself. A link there, leading to a file or nowhere, is
// refused untouched; a link among the folders before it is followed as ever.
TEST_F(WriteFileTest, WithNoLinkALinkAtTheTargetIsRefusedUntouched) {
    const std::string target = m_dir + "/target.txt";
    ASSERT_TRUE(WriteWholeFile(target, OLD));
    ASSERT_EQ(symlink("target.txt", (m_dir + "/link.txt").c_str()), 0);
    ASSERT_EQ(symlink("missing.txt", (m_dir + "/dangling.txt").c_str()), 0);
    ASSERT_EQ(symlink(".", (m_dir + "/here").c_str()), 0);
    WriteRules rules;
    rules.bNoLink = true;
    EXPECT_EQ(Write(m_dir + "/link.txt", NEW, rules), ELOOP);
    EXPECT_EQ(Write(m_dir + "/dangling.txt", NEW, rules), ELOOP);
    EXPECT_EQ(ReadWholeFile(target), OLD);
    struct stat st {};
    EXPECT_NE(lstat((m_dir + "/missing.txt").c_str(), &st), 0);
    EXPECT_EQ(Write(m_dir + "/here/target.txt", NEW, rules), 0);
    EXPECT_EQ(ReadWholeFile(target), NEW);
    EXPECT_EQ(Write(m_dir + "/here/new.txt", NEW, rules), 0);
    EXPECT_EQ(ReadWholeFile(m_dir + "/new.txt"), NEW);
}

}  // namespace

// The resident peak of a child that runs fn, in bytes; a forked child starts with this process's
// pages, so callers compare it with a child that does nothing.
uint64_t PeakOfChild(const std::function<int()>& fn) {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(fn());
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return UINT64_MAX;
    }
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// A file with a second link is rewritten where it is, its old bytes held back in case a step
// fails: that copy is the file once, however large, not a buffer doubled past it.
TEST_F(WriteFileTest, AnInPlaceRewriteHoldsTheOldBytesOnce) {
    constexpr size_t OLD_SIZE = size_t{32} << 20;
    const std::string out = m_dir + "/big.txt";
    ASSERT_TRUE(WriteWholeFile(out, std::string(OLD_SIZE, 'x')));
    ASSERT_EQ(link(out.c_str(), (m_dir + "/second-link.txt").c_str()), 0);

    const uint64_t floor = PeakOfChild([] { return 0; });
    const uint64_t peak = PeakOfChild([&] { return Write(out, NEW); });
    ASSERT_NE(peak, UINT64_MAX) << "the write failed";
    EXPECT_EQ(ReadWholeFile(out), NEW);
    EXPECT_LT(peak - std::min(peak, floor), OLD_SIZE * 3 / 2)
        << "peak " << peak << ", floor " << floor;
}

// Where the old bytes cannot be held back, the in-place rewrite does not start: without them a
// failed step could not put the file back. The child may map only a little more than it has.
TEST_F(WriteFileTest, AnInPlaceRewriteWithoutMemoryForTheOldBytesLeavesTheFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps far more than any limit this test sets";
#endif
    constexpr size_t OLD_SIZE = size_t{64} << 20;
    const std::string out = m_dir + "/big.txt";
    const std::string old(OLD_SIZE, 'x');
    ASSERT_TRUE(WriteWholeFile(out, old));
    ASSERT_EQ(link(out.c_str(), (m_dir + "/second-link.txt").c_str()), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        std::ifstream status("/proc/self/statm");
        size_t nPages = 0;
        status >> nPages;
        const rlim_t limit = nPages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + (16 << 20);
        const rlimit bound{limit, limit};
        _exit(setrlimit(RLIMIT_AS, &bound) == 0 ? Write(out, NEW) : 200);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ENOMEM);
    EXPECT_TRUE(ReadWholeFile(out) == old) << "the file was changed";
    EXPECT_EQ(Entries(m_dir),
              (std::set<std::string>{"big.txt", "second-link.txt", "secret.txt", "shared"}));
}

// The folder stops taking names just as the new file is to get one: the reason is the
// folder's, not a name taken, and an existing file is then rewritten where it is.
TEST_F(WriteFileTest, AFolderThatStopsTakingNamesMidWriteIsReportedForWhatItIs) {
    const std::string folder = m_dir + "/folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    if (!SetImmutable(folder, true) || !SetImmutable(folder, false)) {
        GTEST_SKIP() << "no immutable folders here: " << std::strerror(errno);
    }
    const std::string out = folder + "/out.txt";
    SetSaveStepHook(ChangeOnce);
    g_changeAt = SaveStep::NameNew;
    g_change = [&] { ASSERT_TRUE(SetImmutable(folder, true)); };

    g_bChanged = false;
    const int err = Write(out, NEW);
    EXPECT_TRUE(g_bChanged);
    ASSERT_TRUE(SetImmutable(folder, false));
    EXPECT_EQ(err, EPERM);
    EXPECT_EQ(Entries(folder), std::set<std::string>{});

    ASSERT_TRUE(WriteWholeFile(out, OLD));
    struct stat before {};
    ASSERT_EQ(stat(out.c_str(), &before), 0);
    g_bChanged = false;
    const int errExisting = Write(out, NEW);
    EXPECT_TRUE(g_bChanged);
    ASSERT_TRUE(SetImmutable(folder, false));
    EXPECT_EQ(errExisting, 0);
    EXPECT_EQ(ReadWholeFile(out), NEW);
    struct stat after {};
    ASSERT_EQ(stat(out.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"out.txt"});
}
