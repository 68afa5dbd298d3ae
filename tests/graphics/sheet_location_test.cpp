#include "sheet_location.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "bmp_builder.h"

namespace {

std::string ExecutableFolder() {
    char buffer[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    const std::string exe(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.rfind('/') + 1);
}

TEST(SheetLocation, InstalledSheetLiesBesideTheExecutablesBinFolder) {
    EXPECT_EQ(InstalledSheetPath(), ExecutableFolder() + KORRIDON_DATA_FROM_BIN "/sprite.bmp");
}

// The current directory's sheet wins over the installed one, which serves when there is none.
TEST(SheetLocation, CurrentDirectoryFirstThenTheInstalledSheet) {
    std::string dir = ::testing::TempDir() + "sheet_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    char previous[PATH_MAX] = {};
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const std::string installed = dir + "/installed.bmp";

    CSpriteSheet sheet;
    EXPECT_EQ(LoadSheetWithFallback(sheet, installed), 1) << "neither sheet exists yet";
    EXPECT_EQ(sheet.m_pPixels, nullptr);
    EXPECT_EQ(LoadSheetWithFallback(sheet, ""), 1) << "no installed path known";

    WriteSheet(installed, 120);
    EXPECT_EQ(LoadSheetWithFallback(sheet, installed), 0);
    EXPECT_EQ(sheet.m_nWidth, 120);

    WriteSheet(SHEET_FILE_NAME, 112);
    EXPECT_EQ(LoadSheetWithFallback(sheet, installed), 0);
    EXPECT_EQ(sheet.m_nWidth, 112);

    ASSERT_EQ(chdir(previous), 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
