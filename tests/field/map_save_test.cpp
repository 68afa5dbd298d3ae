#include "map_save.h"

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "map_file.h"
#include "test_support.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                names.insert(e->d_name);
            }
        }
        closedir(d);
    }
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

Field SampleField() {
    Field field{};
    field[0][0] = CELL_P;
    field[12][25] = CELL_DOLLAR;
    return field;
}

std::string WrittenForm(const Field& field) {
    std::string out;
    for (const auto& row : field) {
        for (uint8_t kind : row) {
            out += KIND_CHARS[kind];
        }
        out += "\r\n";
    }
    return out;
}

const std::string OLD_CONTENT = "old content that must survive\r\n";

class SaveMapFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "map_save_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        if (m_bMounted) {
            umount2(m_mount.c_str(), MNT_DETACH);
        }
        chmod(m_dir.c_str(), 0755);
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
    std::string m_mount;
    bool m_bMounted = false;
};

TEST_F(SaveMapFileTest, NewFileGetsTheWrittenFormAndTheUsualMode) {
    const mode_t mask = umask(022);
    EXPECT_EQ(SaveMapFile(Path("level.txt").c_str(), SampleField()), 0);
    umask(mask);
    EXPECT_EQ(ReadWholeFile(Path("level.txt")), WrittenForm(SampleField()));
    EXPECT_EQ(ModeOf(Path("level.txt")), 0644u);
    EXPECT_EQ(Entries(m_dir), std::set<std::string>{"level.txt"});
}

TEST_F(SaveMapFileTest, ReplacedFileKeepsItsPermissionBits) {
    WriteFile(Path("level.txt"), OLD_CONTENT, 0604);
    EXPECT_EQ(SaveMapFile(Path("level.txt").c_str(), SampleField()), 0);
    EXPECT_EQ(ReadWholeFile(Path("level.txt")), WrittenForm(SampleField()));
    EXPECT_EQ(ModeOf(Path("level.txt")), 0604u);
    EXPECT_EQ(Entries(m_dir), std::set<std::string>{"level.txt"});
}

// Root may write anything, but a file without write bits was made read-only on purpose.
TEST_F(SaveMapFileTest, ReadOnlyTargetIsRefusedUntouched) {
    WriteFile(Path("level.txt"), OLD_CONTENT, 0444);
    EXPECT_EQ(SaveMapFile(Path("level.txt").c_str(), SampleField()), EACCES);
    EXPECT_EQ(ReadWholeFile(Path("level.txt")), OLD_CONTENT);
    EXPECT_EQ(ModeOf(Path("level.txt")), 0444u);
    EXPECT_EQ(Entries(m_dir), std::set<std::string>{"level.txt"});
}

TEST_F(SaveMapFileTest, TargetsThatAreNoRegularFileAreRefused) {
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    EXPECT_EQ(SaveMapFile(Path("pipe").c_str(), SampleField()), EINVAL);
    EXPECT_EQ(SaveMapFile(Path("folder").c_str(), SampleField()), EISDIR);
    EXPECT_EQ(SaveMapFile("", SampleField()), ENOENT);
    struct stat st {};
    ASSERT_EQ(lstat(Path("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Entries(m_dir), (std::set<std::string>{"folder", "pipe"}));
}

TEST_F(SaveMapFileTest, UnwritableFolderLeavesNothingBehind) {
    if (geteuid() == 0) {
        // Folder permissions do not bind root, but nobody may create files in /proc.
        EXPECT_NE(SaveMapFile("/proc/korridon-level.txt", SampleField()), 0);
        EXPECT_NE(access("/proc/korridon-level.txt", F_OK), 0);
        return;
    }
    WriteFile(Path("level.txt"), OLD_CONTENT, 0644);
    ASSERT_EQ(chmod(m_dir.c_str(), 0555), 0);
    EXPECT_NE(SaveMapFile(Path("level.txt").c_str(), SampleField()), 0);
    EXPECT_EQ(ReadWholeFile(Path("level.txt")), OLD_CONTENT);
    EXPECT_EQ(Entries(m_dir), std::set<std::string>{"level.txt"});
}

TEST_F(SaveMapFileTest, SymbolicLinksAreFollowedAndStayLinks) {
    ASSERT_EQ(mkdir(Path("maps").c_str(), 0755), 0);
    WriteFile(Path("maps/real.txt"), OLD_CONTENT, 0640);
    ASSERT_EQ(symlink("maps/real.txt", Path("relative.txt").c_str()), 0);
    ASSERT_EQ(symlink(Path("relative.txt").c_str(), Path("chain.txt").c_str()), 0);
    ASSERT_EQ(symlink("maps/new.txt", Path("dangling.txt").c_str()), 0);

    EXPECT_EQ(SaveMapFile(Path("chain.txt").c_str(), SampleField()), 0);
    EXPECT_EQ(ReadWholeFile(Path("maps/real.txt")), WrittenForm(SampleField()));
    EXPECT_EQ(ModeOf(Path("maps/real.txt")), 0640u);
    EXPECT_EQ(SaveMapFile(Path("dangling.txt").c_str(), Field{}), 0);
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
    EXPECT_EQ(SaveMapFile(Path(name).c_str(), SampleField()), 0);
    EXPECT_EQ(ReadWholeFile(Path(name)), WrittenForm(SampleField()));
    EXPECT_EQ(Entries(m_dir), std::set<std::string>{name});
}

TEST_F(SaveMapFileTest, LinkLoopIsRefused) {
    ASSERT_EQ(symlink("b.txt", Path("a.txt").c_str()), 0);
    ASSERT_EQ(symlink("a.txt", Path("b.txt").c_str()), 0);
    EXPECT_EQ(SaveMapFile(Path("a.txt").c_str(), SampleField()), ELOOP);
}

// A full disk shows only when the buffered bytes are flushed; the old file must survive it.
TEST_F(SaveMapFileTest, FullDiskLeavesTheOldFileWhole) {
    m_mount = Path("small");
    ASSERT_EQ(mkdir(m_mount.c_str(), 0755), 0);
    if (mount("tmpfs", m_mount.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "); the full-disk case is not tried";
    }
    m_bMounted = true;
    const std::string level = m_mount + "/level.txt";
    WriteFile(level, OLD_CONTENT, 0644);
    {
        std::FILE* filler = std::fopen((m_mount + "/filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
        // Whatever the last write left in a partial page goes too.
        std::FILE* last = std::fopen((m_mount + "/filler2").c_str(), "wb");
        if (last != nullptr) {
            while (std::fputc('x', last) != EOF && std::fflush(last) == 0) {
            }
            std::fclose(last);
        }
    }
    EXPECT_EQ(SaveMapFile(level.c_str(), SampleField()), ENOSPC);
    EXPECT_EQ(ReadWholeFile(level), OLD_CONTENT);
    EXPECT_EQ(Entries(m_mount), (std::set<std::string>{"filler", "filler2", "level.txt"}));
}

}  // namespace
