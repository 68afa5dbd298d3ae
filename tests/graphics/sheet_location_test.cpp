#include "sheet_location.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bmp_builder.h"

namespace {

std::string ExecutableFolder() {
    char buffer[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    const std::string exe(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.rfind('/') + 1);
}

TEST(SheetLocation, InstalledSheetLiesBesideTheExecutablesBinFolder) {
    EXPECT_EQ(InstalledSheetPath(), ExecutableFolder() + "../share/korridon-editor/sprite.bmp");
}

// The installed case itself is checked on the unpacked package; here the build tree has no
// share/ folder, so only the current directory can serve.
TEST(SheetLocation, CurrentDirectoryComesFirst) {
    std::string dir = ::testing::TempDir() + "sheet_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    char previous[PATH_MAX] = {};
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    CSpriteSheet sheet;
    EXPECT_EQ(LoadSheetWithFallback(sheet), 1);
    EXPECT_EQ(sheet.m_pPixels, nullptr);

    BmpSpec spec;
    spec.width = 112;
    spec.height = 16;
    const std::vector<uint8_t> bmp = MakeBmp(spec);
    std::ofstream(SHEET_FILE_NAME, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    EXPECT_EQ(LoadSheetWithFallback(sheet), 0);
    EXPECT_EQ(sheet.m_nWidth, 112);

    ASSERT_EQ(chdir(previous), 0);
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
