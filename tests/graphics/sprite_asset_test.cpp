#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sprite_sheet.h"
#include "sprite_source.h"

namespace {

const std::string ROOT = KORRIDON_SOURCE_DIR;

bool ReadWhole(const std::string& path, std::string& bytes) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        return false;
    }
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        bytes.append(buffer, count);
    }
    return std::fclose(stream) == 0;
}

TEST(SpriteAsset, CommittedSheetIsWhatItsSourceMakes) {
    std::string source;
    std::string committed;
    ASSERT_TRUE(ReadWhole(ROOT + "/assets/sprite.txt", source));
    ASSERT_TRUE(ReadWhole(ROOT + "/assets/sprite.bmp", committed));
    SheetPixels pixels;
    std::string error;
    ASSERT_TRUE(ParseSpriteSource(source, pixels, error)) << error;
    const std::vector<uint8_t> made = EncodeBmp(pixels);
    EXPECT_TRUE(std::equal(made.begin(), made.end(), committed.begin(), committed.end(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }))
        << "assets/sprite.bmp is stale: build the regenerate_sprite_sheet target";

    for (const char* path : {"/assets/sprite.bmp", "/examples/sprite.bmp"}) {
        CSpriteSheet sheet;
        ASSERT_EQ(sheet.Load((ROOT + path).c_str()), 0) << path;
        EXPECT_EQ(sheet.m_nWidth, 112);
        EXPECT_EQ(sheet.m_nHeight, 16);
        EXPECT_TRUE(std::equal(pixels.rgb.begin(), pixels.rgb.end(), sheet.m_pPixels.get()));
    }
}

TEST(SpriteAsset, SourceErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"colour x 12345\n", "line 1: expected: colour C rrggbb"},
        {"colour x 12345g\n", "line 1: expected: colour C rrggbb"},
        {"# note\nframe -\nab\n", "line 3: a picture line holds 16 characters"},
        {"frame -\naaaaaaaaaaaaaaaa\n", "line 2: no colour for 'a'"},
        {"frame .\n", "line 1: expected \"frame -\""},
        {"what\n", "line 1: expected a colour, a frame or a comment"},
        {"", "the source ends before seven whole pictures"},
    };
    for (const Case& c : cases) {
        SheetPixels pixels;
        std::string error;
        EXPECT_FALSE(ParseSpriteSource(c.text, pixels, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
