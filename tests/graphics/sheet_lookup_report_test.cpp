// What the sheet lookup tells its callers: the file it loaded, and the places it tried.

#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "bmp_builder.h"
#include "sheet_location.h"

namespace {

// export writes the path it is told into the tileset, so it must name the file that was loaded.
TEST(SheetLookupReport, NamesTheFileItLoaded) {
    std::string dir = ::testing::TempDir() + "lookup_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    char previous[PATH_MAX] = {};
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const std::string installed = dir + "/installed.bmp";

    CSpriteSheet sheet;
    std::string from = "untouched";
    EXPECT_EQ(LoadSheetWithFallback(sheet, installed, &from), 1);
    EXPECT_EQ(from, "untouched") << "nothing loaded, nothing named";

    WriteSheet(installed, 120);
    EXPECT_EQ(LoadSheetWithFallback(sheet, installed, &from), 0);
    EXPECT_EQ(from, installed);

    WriteSheet(SHEET_FILE_NAME, 112);
    EXPECT_EQ(LoadSheetWithFallback(sheet, installed, &from), 0);
    EXPECT_EQ(from, SHEET_FILE_NAME);

    ASSERT_EQ(chdir(previous), 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// The message for a missing sheet lists both places, in the order they are tried.
TEST(SheetLookupReport, PlacesTriedAreTheCurrentFolderThenTheInstalledOne) {
    ASSERT_FALSE(InstalledSheetPath().empty());
    EXPECT_EQ(DefaultSheetPlaces(),
              std::string("./") + SHEET_FILE_NAME + ", " + InstalledSheetPath());
}

}  // namespace
