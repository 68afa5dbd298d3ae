// The sheet as a file: only a regular file is read, a FIFO or device never (it would hang
// start-up), and a sheet that nobody may write, root included, loads all the same.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bmp_builder.h"
#include "sheet_location.h"
#include "special_files.h"
#include "sprite_sheet.h"

namespace {

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && bWritten;
}

std::vector<uint8_t> Sheet(int32_t width) {
    BmpSpec spec;
    spec.width = width;
    spec.height = 16;
    return MakeBmp(spec);
}

class SheetFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "sheet_file_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        if (m_bMounted) {
            umount2(Path("mounted").c_str(), MNT_DETACH);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
    bool m_bMounted = false;
};

TEST_F(SheetFileTest, AFifoOrADeviceIsNotReadAndChangesNothing) {
    ASSERT_EQ(mkfifo(Path("fifo.bmp").c_str(), 0644), 0);
    std::vector<std::string> paths = {Path("fifo.bmp")};
    if (MakeZeroDevice(Path("zero.bmp"))) {
        paths.push_back(Path("zero.bmp"));
    } else {
        std::printf("no device node could be made here; only the FIFO is tried\n");
    }
    CSpriteSheet sheet;
    ASSERT_TRUE(WriteBytes(Path("real.bmp"), Sheet(112)));
    ASSERT_EQ(sheet.Load(Path("real.bmp").c_str()), 0);
    const uint8_t* pixels = sheet.m_pPixels.get();
    const Watchdog watchdog(20);
    for (const std::string& path : paths) {
        EXPECT_EQ(sheet.Load(path.c_str()), 1) << path;
        EXPECT_EQ(sheet.m_pPixels.get(), pixels) << path;
        EXPECT_EQ(sheet.m_nWidth, 112) << path;
    }
}

// A FIFO named sprite.bmp in the current folder is passed over like a missing sheet: the
// installed one serves.
TEST_F(SheetFileTest, AFifoNamedLikeTheSheetFallsBackToTheInstalledOne) {
    char previous[PATH_MAX] = {};
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    ASSERT_EQ(mkfifo(SHEET_FILE_NAME, 0644), 0);
    ASSERT_TRUE(WriteBytes(Path("installed.bmp"), Sheet(120)));
    CSpriteSheet sheet;
    int32_t result = -1;
    {
        const Watchdog watchdog(20);
        result = LoadSheetWithFallback(sheet, Path("installed.bmp"));
    }
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sheet.m_nWidth, 120);
}

// Loading must ask for reading only. Root may write any file its bits forbid, so for root the
// sheet lies on a read-only mount, which refuses writing to everyone.
TEST_F(SheetFileTest, ASheetNobodyMayWriteLoads) {
    std::string path = Path("sprite.bmp");
    if (geteuid() == 0) {
        ASSERT_EQ(mkdir(Path("mounted").c_str(), 0755), 0);
        if (mount("tmpfs", Path("mounted").c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
        }
        m_bMounted = true;
        path = Path("mounted/sprite.bmp");
        ASSERT_TRUE(WriteBytes(path, Sheet(112)));
        ASSERT_EQ(mount(nullptr, Path("mounted").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
                  0);
    } else {
        ASSERT_TRUE(WriteBytes(path, Sheet(112)));
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    }
    std::FILE* update = std::fopen(path.c_str(), "r+b");
    ASSERT_EQ(update, nullptr) << "the sheet must refuse writing for this test to mean anything";
    CSpriteSheet sheet;
    EXPECT_EQ(sheet.Load(path.c_str()), 0);
    EXPECT_EQ(sheet.m_nWidth, 112);
    EXPECT_NE(sheet.m_pPixels, nullptr);
}

}  // namespace
