// render's PNG, decoded here with libpng, against the image the editor composes for the field.

#include <gtest/gtest.h>

#include <memory>

#include "compose.h"
#include "png_test_support.h"
#include "sheet_location.h"
#include "sprite_sheet.h"
#include "tool_test_support.h"

namespace {

std::string FileText(const std::string& path) {
    const Bytes bytes = ScratchFolder::Read(path);
    return std::string(bytes.begin(), bytes.end());
}

// The field image the editor shows, with the sheet at sheetPath (or none).
std::unique_ptr<MapImage> Composed(const Field& field, const std::string& sheetPath) {
    CSpriteSheet sprites;
    if (!sheetPath.empty()) {
        EXPECT_EQ(sprites.Load(sheetPath.c_str()), 0);
    }
    sprites.SetFrameSize(CELL_SIZE, CELL_SIZE);
    auto image = std::make_unique<MapImage>();
    ComposeFieldImage(field, sprites, *image);
    return image;
}

// Every PNG pixel against the composed pixel it was scaled from; the PNG is 8-bit RGB.
void ExpectPngShows(const std::string& png, const MapImage& image, int32_t nScale) {
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 8) << "bit depth";
    EXPECT_EQ(png[25], 2) << "colour type: RGB";
    Decoded decoded;
    ASSERT_TRUE(DecodePng(png, decoded));
    ASSERT_EQ(decoded.width, static_cast<uint32_t>(MAP_IMAGE_WIDTH * nScale));
    ASSERT_EQ(decoded.height, static_cast<uint32_t>(MAP_IMAGE_HEIGHT * nScale));
    size_t nWrong = 0;
    for (uint32_t y = 0; y < decoded.height; ++y) {
        const size_t srcRow =
            static_cast<size_t>(MAP_IMAGE_HEIGHT - 1) - y / static_cast<uint32_t>(nScale);
        for (uint32_t x = 0; x < decoded.width; ++x) {
            const size_t src = (srcRow * MAP_IMAGE_WIDTH + x / static_cast<uint32_t>(nScale)) * 3;
            const uint8_t* got = &decoded.rgb[(static_cast<size_t>(y) * decoded.width + x) * 3];
            if (got[0] != image[src + 2] || got[1] != image[src + 1] || got[2] != image[src]) {
                ++nWrong;
            }
        }
    }
    EXPECT_EQ(nWrong, 0u) << "scale " << nScale;
}

class Render : public testing::Test {
  protected:
    void SetUp() override {
        m_map = m_folder.Write("level.txt", WrittenBytes(SampleField()));
        m_sheet = m_folder.Write("sheet.bmp", SpriteSheetBmp());
    }
    ScratchFolder m_folder;
    std::string m_map;
    std::string m_sheet;
};

TEST_F(Render, PngShowsTheComposedImageAtEveryScale) {
    const auto image = Composed(SampleField(), m_sheet);
    for (int32_t nScale : {1, 3, 16}) {
        const std::string png = m_folder.Path("out.png");
        const ToolRun run = RunTool(
            {"render", m_map, "-o", png, "--sprites", m_sheet, "--scale", std::to_string(nScale)});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "");
        ExpectPngShows(FileText(png), *image, nScale);
    }
}

TEST_F(Render, DashWritesThePngToStandardOutput) {
    const ToolRun run = RunTool({"render", m_map, "--sprites=" + m_sheet, "-o", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectPngShows(run.out, *Composed(SampleField(), m_sheet), 1);
}

// Without --sprites the sheet is ./sprite.bmp, else the installed one; without a loadable one,
// the grid alone, and the message names both places tried.
TEST_F(Render, DefaultSheetAndTheGridAlone) {
    ASSERT_NE(*Composed(SampleField(), ""), *Composed(SampleField(), m_sheet));
    const std::string installed = InstalledSheetPath();
    ASSERT_FALSE(installed.empty());
    ASSERT_NE(access(installed.c_str(), F_OK), 0) << "a sheet is installed beside the test";
    ASSERT_EQ(chdir(m_folder.Root().c_str()), 0);
    ToolRun run = RunTool({"render", "level.txt", "-o", "-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "korridon-map: no sprite sheet found (./sprite.bmp, " + installed +
                           "); rendering the grid alone\n");
    ExpectPngShows(run.out, *Composed(SampleField(), ""), 1);

    m_folder.Write("sprite.bmp", SpriteSheetBmp());
    run = RunTool({"render", "level.txt", "-o", "-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    ExpectPngShows(run.out, *Composed(SampleField(), m_sheet), 1);

    // A sheet named on the command line has no stand-in, not even ./sprite.bmp.
    run = RunTool({"render", "level.txt", "--sprites", "none.bmp", "-o", "-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "korridon-map: none.bmp: cannot load the sprite sheet; rendering the grid alone\n");
    ExpectPngShows(run.out, *Composed(SampleField(), ""), 1);
    ASSERT_EQ(chdir("/"), 0);
}

// A cut-short map renders what the editor would show, with the diagnostic on stderr.
TEST_F(Render, CutShortMapShowsWhatWasRead) {
    const std::string cut = m_folder.Write("cut.txt", WrittenBytes(SampleField(), "\n"));
    const ToolRun run = RunTool({"render", cut, "--sprites", m_sheet, "-o", "-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.rfind(cut + ":2:1: warning: read cut short", 0), 0u) << run.err;
    Field firstRow{};
    firstRow[0] = SampleField()[0];
    ExpectPngShows(run.out, *Composed(firstRow, m_sheet), 1);
}

TEST_F(Render, FilesThatCannotBeReadOrWrittenAreNamed) {
    const std::string missing = m_folder.Path("missing.txt");
    ToolRun run = RunTool({"render", missing, "-o", m_folder.Path("a.png")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + missing + ": cannot read: No such file or directory\n");

    const std::string nowhere = m_folder.Path("no/such/folder.png");
    run = RunTool({"render", m_map, "--sprites", m_sheet, "-o", nowhere});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + nowhere + ": cannot write: No such file or directory\n");
}

}  // namespace
