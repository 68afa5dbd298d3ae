#include "map_save.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "map_file.h"
#include "save_fixture.h"

namespace {

using SaveMapFileTest = SaveFolderTest;

TEST_F(SaveMapFileTest, NewFileGetsTheWrittenFormAndTheUsualMode) {
    const mode_t mask = umask(022);
    EXPECT_EQ(SaveMapFile(Path("level.txt").c_str(), SampleField()), ErrnoOutcome(0));
    umask(mask);
    EXPECT_EQ(ReadWholeFile(Path("level.txt")), WrittenForm(SampleField()));
    EXPECT_EQ(ModeOf(Path("level.txt")), 0644u);
    EXPECT_EQ(Entries(m_dir), std::set<std::string>{"level.txt"});
}

TEST_F(SaveMapFileTest, ReplacedFileKeepsItsPermissionBits) {
    WriteFile(Path("level.txt"), OLD_CONTENT, 0604);
    EXPECT_EQ(SaveMapFile(Path("level.txt").c_str(), SampleField()), ErrnoOutcome(0));
    EXPECT_EQ(ReadWholeFile(Path("level.txt")), WrittenForm(SampleField()));
    EXPECT_EQ(ModeOf(Path("level.txt")), 0604u);
    EXPECT_EQ(Entries(m_dir), std::set<std::string>{"level.txt"});
}

// Root may write anything, but a file without write bits was made read-only on purpose.
TEST_F(SaveMapFileTest, ReadOnlyTargetIsRefusedUntouched) {
    WriteFile(Path("level.txt"), OLD_CONTENT, 0444);
    EXPECT_EQ(SaveMapFile(Path("level.txt").c_str(), SampleField()), ErrnoOutcome(EACCES));
    EXPECT_EQ(ReadWholeFile(Path("level.txt")), OLD_CONTENT);
    EXPECT_EQ(ModeOf(Path("level.txt")), 0444u);
    EXPECT_EQ(Entries(m_dir), std::set<std::string>{"level.txt"});
}

TEST_F(SaveMapFileTest, TargetsThatAreNoRegularFileAreRefused) {
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    EXPECT_EQ(SaveMapFile(Path("pipe").c_str(), SampleField()), ErrnoOutcome(EINVAL));
    EXPECT_EQ(SaveMapFile(Path("folder").c_str(), SampleField()), ErrnoOutcome(EISDIR));
    EXPECT_EQ(SaveMapFile("", SampleField()), ErrnoOutcome(ENOENT));
    // A link to the root, which is a folder as any other (and is refused before it is opened).
    ASSERT_EQ(symlink("/", Path("root").c_str()), 0);
    EXPECT_EQ(SaveMapFile(Path("root").c_str(), SampleField()), ErrnoOutcome(EISDIR));
    struct stat st {};
    ASSERT_EQ(lstat(Path("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Entries(m_dir), (std::set<std::string>{"folder", "pipe", "root"}));
}

// A folder that refuses new files, for root too: a read-only mount, where the old file is
// read-only as well. Neither a new name nor the old file is written, and nothing appears.
TEST_F(SaveMapFileTest, UnwritableFolderLeavesNothingBehind) {
    std::string why;
    std::string folder = Path("folder");
    if (MountTmpfs("folder", why)) {
        WriteFile(folder + "/level.txt", OLD_CONTENT, 0644);
        ASSERT_TRUE(MakeReadOnly("folder"));
    } else if (geteuid() != 0) {
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        WriteFile(folder + "/level.txt", OLD_CONTENT, 0444);
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    } else {
        GTEST_SKIP() << why << "; root writes into any folder but a read-only mount";
    }
    EXPECT_NE(SaveMapFile((folder + "/level.txt").c_str(), SampleField()), ErrnoOutcome(0));
    EXPECT_NE(SaveMapFile((folder + "/new.txt").c_str(), SampleField()), ErrnoOutcome(0));
    EXPECT_EQ(ReadWholeFile(folder + "/level.txt"), OLD_CONTENT);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"level.txt"});
}

TEST_F(SaveMapFileTest, SymbolicLinksAreFollowedAndStayLinks) {
    ASSERT_EQ(mkdir(Path("maps").c_str(), 0755), 0);
    WriteFile(Path("maps/real.txt"), OLD_CONTENT, 0640);
    ASSERT_EQ(symlink("maps/real.txt", Path("relative.txt").c_str()), 0);
    ASSERT_EQ(symlink(Path("relative.txt").c_str(), Path("chain.txt").c_str()), 0);
    ASSERT_EQ(symlink("maps/new.txt", Path("dangling.txt").c_str()), 0);

    EXPECT_EQ(SaveMapFile(Path("chain.txt").c_str(), SampleField()), ErrnoOutcome(0));
    EXPECT_EQ(ReadWholeFile(Path("maps/real.txt")), WrittenForm(SampleField()));
    EXPECT_EQ(ModeOf(Path("maps/real.txt")), 0640u);
    EXPECT_EQ(SaveMapFile(Path("dangling.txt").c_str(), Field{}), ErrnoOutcome(0));
    EXPECT_EQ(ReadWholeFile(Path("maps/new.txt")), WrittenForm(Field{}));

    for (const char* link : {"relative.txt", "chain.txt", "dangling.txt"}) {
        struct stat st {};
        ASSERT_EQ(lstat(Path(link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    EXPECT_EQ(Entries(Path("maps")), (std::set<std::string>{"new.txt", "real.txt"}));
}

TEST_F(SaveMapFileTest, NamesAtTheLengthLimitCanBeSaved) {
    const std::string name(255, 'n');
    EXPECT_EQ(SaveMapFile(Path(name).c_str(), SampleField()), ErrnoOutcome(0));
    EXPECT_EQ(ReadWholeFile(Path(name)), WrittenForm(SampleField()));
    EXPECT_EQ(Entries(m_dir), std::set<std::string>{name});
}

TEST_F(SaveMapFileTest, LinkLoopIsRefused) {
    ASSERT_EQ(symlink("b.txt", Path("a.txt").c_str()), 0);
    ASSERT_EQ(symlink("a.txt", Path("b.txt").c_str()), 0);
    EXPECT_EQ(SaveMapFile(Path("a.txt").c_str(), SampleField()), ErrnoOutcome(ELOOP));
}

// A full disk shows only when the buffered bytes are flushed; the old file must survive it.
TEST_F(SaveMapFileTest, FullDiskLeavesTheOldFileWhole) {
    std::string why;
    if (!MountTmpfs("small", why)) {
        GTEST_SKIP() << why << "; the full-disk case is not tried";
    }
    const std::string mounted = Path("small");
    const std::string level = mounted + "/level.txt";
    WriteFile(level, OLD_CONTENT, 0644);
    {
        std::FILE* filler = std::fopen((mounted + "/filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
        // Whatever the last write left in a partial page goes too.
        std::FILE* last = std::fopen((mounted + "/filler2").c_str(), "wb");
        if (last != nullptr) {
            while (std::fputc('x', last) != EOF && std::fflush(last) == 0) {
            }
            std::fclose(last);
        }
    }
    EXPECT_EQ(SaveMapFile(level.c_str(), SampleField()), ErrnoOutcome(ENOSPC));
    EXPECT_EQ(ReadWholeFile(level), OLD_CONTENT);
    EXPECT_EQ(Entries(mounted), (std::set<std::string>{"filler", "filler2", "level.txt"}));
}

// ---- the steps of a save, failed or stopped one at a time

SaveStep g_failAt = SaveStep::Begin;
int g_failWith = 0;
bool g_bNoUnnamed = false;  // the file system is taken to have no O_TMPFILE
std::string g_watchedDir;
mode_t g_widestTemporaryMode = 0;

int FailOneStep(SaveStep step) {
    if (g_bNoUnnamed && step == SaveStep::CreateUnnamed) {
        return EOPNOTSUPP;
    }
    if (step == SaveStep::WriteNew && !g_watchedDir.empty()) {
        // The named temporary exists now, before anything is written into it.
        for (const std::string& name : Entries(g_watchedDir)) {
            struct stat st {};
            if (name != "level.txt" && stat((g_watchedDir + "/" + name).c_str(), &st) == 0) {
                g_widestTemporaryMode |= st.st_mode & 07777;
            }
        }
    }
    return step == g_failAt ? g_failWith : 0;
}

// Installs FailOneStep with nothing to fail yet, whatever an earlier test left in its settings.
void InstallFailOneStep() {
    g_failAt = SaveStep::Begin;
    g_failWith = 0;
    g_bNoUnnamed = false;
    g_watchedDir.clear();
    g_widestTemporaryMode = 0;
    SetSaveStepHook(FailOneStep);
}

int KillAtStep(SaveStep step) {
    if (step == g_failAt) {
        raise(SIGKILL);
    }
    return 0;
}

bool HasUnnamedFiles(const std::string& dir) {
    const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

struct StepCase {
    const char* szName;
    SaveStep step;
    bool bNamed;    // the named temporary, as where the file system has no O_TMPFILE
    int expected;   // the save's answer
    bool bInPlace;  // the save succeeds by rewriting the old file where it is
};

// Every failure leaves the old content and nothing else; where only keeping the file's owner,
// attributes or bits fails, the save rewrites the file in place instead and succeeds.
TEST_F(SaveMapFileTest, EachStepThatFailsLeavesTheOldFileAndNothingElse) {
    const StepCase cases[] = {
        {"write", SaveStep::WriteNew, false, EIO, false},
        {"owner", SaveStep::KeepOwner, false, 0, true},
        {"attributes", SaveStep::KeepAttributes, false, 0, true},
        {"mode", SaveStep::KeepMode, false, 0, true},
        {"sync", SaveStep::SyncNew, false, EIO, false},
        {"name (then named)", SaveStep::NameNew, false, 0, false},
        {"rename", SaveStep::Replace, false, EIO, false},
        {"named: create", SaveStep::CreateNamed, true, EIO, false},
        {"named: write", SaveStep::WriteNew, true, EIO, false},
        {"named: sync", SaveStep::SyncNew, true, EIO, false},
        {"named: rename", SaveStep::Replace, true, EIO, false},
    };
    const std::string level = Path("level.txt");
    InstallFailOneStep();
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.szName);
        WriteFile(level, OLD_CONTENT, 0640);
        const ino_t inode = StatOf(level).st_ino;
        g_failAt = c.step;
        g_failWith = EIO;
        g_bNoUnnamed = c.bNamed;
        EXPECT_EQ(SaveMapFile(level.c_str(), SampleField()), ErrnoOutcome(c.expected));
        EXPECT_EQ(ReadWholeFile(level), c.expected == 0 ? WrittenForm(SampleField()) : OLD_CONTENT);
        if (c.expected == 0) {
            EXPECT_EQ(StatOf(level).st_ino == inode, c.bInPlace);
        }
        EXPECT_EQ(ModeOf(level), 0640u);
        EXPECT_EQ(Entries(m_dir), std::set<std::string>{"level.txt"});
    }
    // A new file too: a failure leaves no file of either name.
    for (const bool bNamed : {false, true}) {
        g_failAt = SaveStep::SyncNew;
        g_bNoUnnamed = bNamed;
        EXPECT_EQ(SaveMapFile(Path("new.txt").c_str(), SampleField()), ErrnoOutcome(EIO));
        EXPECT_EQ(Entries(m_dir), std::set<std::string>{"level.txt"});
    }
}

// A file someone put where the temporary would go is neither written nor removed.
TEST_F(SaveMapFileTest, AFilePlantedAtTheTemporarysNameIsLeftAlone) {
    const std::string planted = Path(".level.txt." + std::to_string(getpid()) + "-0.tmp");
    InstallFailOneStep();
    for (const bool bNamed : {true, false}) {
        SCOPED_TRACE(bNamed ? "named temporary" : "unnamed, then named to rename");
        g_bNoUnnamed = bNamed;
        WriteFile(Path("level.txt"), OLD_CONTENT, 0644);
        WriteFile(planted, "planted", 0644);
        EXPECT_EQ(SaveMapFile(Path("level.txt").c_str(), SampleField()), ErrnoOutcome(0));
        EXPECT_EQ(ReadWholeFile(Path("level.txt")), WrittenForm(SampleField()));
        EXPECT_EQ(ReadWholeFile(planted), "planted");
        EXPECT_EQ(Entries(m_dir).size(), 2u);
    }
}

// Not even for an instant may the new content be open to more than the old file was.
TEST_F(SaveMapFileTest, TheTemporaryIsNeverWiderThanTheFinalBits) {
    const std::string level = Path("level.txt");
    WriteFile(level, OLD_CONTENT, 0600);
    const mode_t mask = umask(0);
    InstallFailOneStep();
    g_bNoUnnamed = true;  // only a named temporary can be looked at from outside
    g_watchedDir = m_dir;
    const WriteOutcome err = SaveMapFile(level.c_str(), SampleField());
    g_watchedDir.clear();
    umask(mask);
    EXPECT_EQ(err, ErrnoOutcome(0));
    EXPECT_NE(g_widestTemporaryMode, 0u) << "the temporary was not seen";
    EXPECT_EQ(g_widestTemporaryMode & ~mode_t{0600}, 0u) << std::oct << g_widestTemporaryMode;
    EXPECT_EQ(ModeOf(level), 0600u);
}

// A save killed before the new file is complete leaves no temporary by any name: the new content
// lives in an unnamed file until it is linked in.
TEST_F(SaveMapFileTest, ASaveKilledBeforeItEndsLeavesNoTemporary) {
    if (!HasUnnamedFiles(m_dir)) {
        GTEST_SKIP() << "this file system makes no unnamed files (O_TMPFILE)";
    }
    const SaveStep steps[] = {SaveStep::WriteNew, SaveStep::KeepOwner, SaveStep::KeepAttributes,
                              SaveStep::KeepMode, SaveStep::SyncNew,   SaveStep::NameNew};
    for (const bool bExisting : {true, false}) {
        for (const SaveStep step : steps) {
            SCOPED_TRACE(static_cast<int>(step));
            std::remove(Path("level.txt").c_str());
            if (bExisting) {
                WriteFile(Path("level.txt"), OLD_CONTENT, 0644);
            }
            g_failAt = step;
            const int status = InChild([&] {
                SetSaveStepHook(KillAtStep);
                return SaveStatus(Path("level.txt"), SampleField());
            });
            if (!bExisting && (step == SaveStep::KeepOwner || step == SaveStep::KeepAttributes ||
                               step == SaveStep::KeepMode)) {
                EXPECT_EQ(status, 0);  // a new file has no old one to be made like
                continue;
            }
            EXPECT_EQ(status, -SIGKILL);
            if (bExisting) {
                EXPECT_EQ(ReadWholeFile(Path("level.txt")), OLD_CONTENT);
                EXPECT_EQ(Entries(m_dir), std::set<std::string>{"level.txt"});
            } else {
                EXPECT_EQ(Entries(m_dir), std::set<std::string>{});
            }
        }
    }
}

// Past the file-size limit a write fails like one on a full disk, once SIGXFSZ is ignored as
// both programs do.
TEST_F(SaveMapFileTest, AFileSizeLimitFailsTheSaveAndKeepsTheOldFile) {
    const std::string level = Path("level.txt");
    WriteFile(level, OLD_CONTENT, 0644);
    const int status = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return CHILD_CANNOT_SWITCH;
        }
        return SaveStatus(level, SampleField());
    });
    ASSERT_NE(status, CHILD_CANNOT_SWITCH);
    EXPECT_EQ(status, EFBIG);
    EXPECT_EQ(ReadWholeFile(level), OLD_CONTENT);
    EXPECT_EQ(Entries(m_dir), std::set<std::string>{"level.txt"});
}

// Paths up to PATH_MAX less its NUL save, also over an existing file, though the temporary's
// own path would be longer.
TEST_F(SaveMapFileTest, PathsUpToTheLimitSave) {
    for (const size_t length : {size_t{4083}, size_t{4095}}) {
        SCOPED_TRACE(length);
        std::string path = m_dir + "/" + std::to_string(length);
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        while (length - path.size() > 200) {
            path += "/" + std::string(150, 'd');
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << std::strerror(errno);
        }
        path += "/" + std::string(length - path.size() - 1, 'n');
        ASSERT_EQ(path.size(), length);
        EXPECT_EQ(SaveMapFile(path.c_str(), Field{}), ErrnoOutcome(0));
        EXPECT_EQ(SaveMapFile(path.c_str(), SampleField()), ErrnoOutcome(0));
        EXPECT_EQ(ReadWholeFile(path), WrittenForm(SampleField()));
        EXPECT_EQ(Entries(path.substr(0, path.rfind('/'))).size(), 1u);
    }
}

// As many links as the kernel follows in one path save through; one more is a loop.
TEST_F(SaveMapFileTest, AChainOfFortyLinksSavesAndFortyOneIsALoop) {
    WriteFile(Path("real.txt"), OLD_CONTENT, 0644);
    std::string previous = "real.txt";
    for (int i = 1; i <= 41; ++i) {
        const std::string name = "link" + std::to_string(i);
        ASSERT_EQ(symlink(previous.c_str(), Path(name).c_str()), 0);
        previous = name;
    }
    EXPECT_EQ(SaveMapFile(Path("link40").c_str(), SampleField()), ErrnoOutcome(0));
    EXPECT_EQ(ReadWholeFile(Path("real.txt")), WrittenForm(SampleField()));
    EXPECT_EQ(ReadWholeFile(Path("link40")), WrittenForm(SampleField())) << "the kernel agrees";
    EXPECT_EQ(SaveMapFile(Path("link41").c_str(), Field{}), ErrnoOutcome(ELOOP));
    EXPECT_EQ(ReadWholeFile(Path("real.txt")), WrittenForm(SampleField()));
    EXPECT_EQ(Entries(m_dir).size(), 42u);
}

// ---- saving only over the file that was read

struct ChangeCase {
    const char* szName;
    std::function<void(const std::string& level, const std::string& other)> change;
};

TEST_F(SaveMapFileTest, SavesOnlyOverTheFileThatWasRead) {
    const std::string level = Path("level.txt");
    const std::string other = Path("other/root-owned.txt");
    ASSERT_EQ(mkdir(Path("other").c_str(), 0755), 0);
    // The other files hold the very bytes that were read, so only the file's identity tells
    // them apart, as with a copy of a file of root's planted to be switched for it.
    const std::string otherLevel = OLD_CONTENT;
    const ChangeCase cases[] = {
        {"unchanged", [](const std::string&, const std::string&) {}},
        {"saved anew by another writer, size and time kept",
         [&](const std::string& path, const std::string&) {
             const timespec mtime = StatOf(path).st_mtim;
             std::string same(OLD_CONTENT.size(), 'x');
             ASSERT_TRUE(WriteWholeFile(path, same));
             const timespec times[2] = {mtime, mtime};
             ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         }},
        {"replaced by another file",
         [&](const std::string& path, const std::string&) {
             ASSERT_TRUE(WriteWholeFile(path + ".new", otherLevel));
             ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
         }},
        {"switched for a link to someone else's file",
         [](const std::string& path, const std::string& target) {
             ASSERT_EQ(unlink(path.c_str()), 0);
             ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
         }},
        {"removed", [](const std::string& path, const std::string&) { unlink(path.c_str()); }},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.szName);
        std::remove(level.c_str());
        WriteFile(level, OLD_CONTENT, 0644);
        WriteFile(other, OLD_CONTENT, 0644);
        FileOrigin origin;
        ASSERT_EQ(StampFile(level.c_str(), origin), 0);
        const std::string read = ReadWholeFile(level);
        origin.bytes = std::span(reinterpret_cast<const uint8_t*>(read.data()), read.size());
        std::string before;
        c.change(level, other);
        struct stat st {};
        const bool bThere = lstat(level.c_str(), &st) == 0;
        if (bThere && !S_ISLNK(st.st_mode)) {
            before = ReadWholeFile(level);
        }
        const WriteOutcome err = SaveMapFile(level.c_str(), SampleField(), &origin);
        EXPECT_EQ(ReadWholeFile(other), OLD_CONTENT);
        if (std::string(c.szName) == "unchanged") {
            EXPECT_EQ(err, ErrnoOutcome(0));
            EXPECT_EQ(ReadWholeFile(level), WrittenForm(SampleField()));
            continue;
        }
        EXPECT_EQ(err.result, WriteResult::FileChanged);
        EXPECT_EQ(lstat(level.c_str(), &st) == 0, bThere);
        if (bThere && !S_ISLNK(st.st_mode)) {
            EXPECT_EQ(ReadWholeFile(level), before);
        }
        EXPECT_EQ(Entries(m_dir), bThere ? (std::set<std::string>{"level.txt", "other"})
                                         : (std::set<std::string>{"other"}));
    }
}

}  // namespace
