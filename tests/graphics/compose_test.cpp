#include "compose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "bmp_builder.h"

namespace {

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb RED{255, 32, 32};

// A sheet whose every pixel differs from its neighbours and is neither black nor white.
class ComposeTest : public testing::Test {
  protected:
    void SetUp() override {
        BmpSpec spec;
        spec.width = 112;
        spec.height = 16;
        const std::vector<uint8_t> bytes = MakeBmp(spec);
        std::FILE* stream = StreamOf(bytes);
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(m_sheet.LoadFrom(stream), 0);
        std::fclose(stream);
        m_sheet.SetFrameSize(16, 16);
    }

    CSpriteSheet m_sheet;
    CSpriteSheet m_noSheet;
};

template <size_t N>
Rgb PixelAt(const std::array<uint8_t, N>& image, int32_t width, int32_t height, int32_t x,
            int32_t y) {
    const uint8_t* p = image.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 3;
    return {p[2], p[1], p[0]};
}

Rgb ExpectedFieldPixel(const Field& field, bool bSheet, int32_t x, int32_t y) {
    const uint8_t kind =
        field[static_cast<size_t>(y / CELL_SIZE)][static_cast<size_t>(x / CELL_SIZE)];
    if (bSheet && kind != CELL_EMPTY) {
        return TrueColour(kind * CELL_SIZE + x % CELL_SIZE, y % CELL_SIZE);
    }
    return x % CELL_SIZE == 0 || y % CELL_SIZE == CELL_SIZE - 1 ? WHITE : BLACK;
}

Rgb ExpectedToolPixel(uint8_t nTool, bool bSheet, int32_t x, int32_t y) {
    if (!bSheet) {
        return BLACK;
    }
    const int32_t c = x % CELL_SIZE;
    const bool bBorder = x / CELL_SIZE == nTool && (c <= 1 || c >= 14 || y <= 1 || y >= 14);
    return bBorder ? RED : TrueColour(x, y);
}

// Composes twice, over two different leftovers, and checks every pixel of both results.
void CheckFieldImage(const Field& field, CSpriteSheet& sheet, bool bSheet) {
    auto image = std::make_unique<MapImage>();
    for (const uint8_t leftover : {uint8_t{0x00}, uint8_t{0xA5}}) {
        image->fill(leftover);
        ComposeFieldImage(field, sheet, *image);
        int32_t wrong = 0;
        for (int32_t y = 0; y < MAP_IMAGE_HEIGHT; ++y) {
            for (int32_t x = 0; x < MAP_IMAGE_WIDTH; ++x) {
                const Rgb got = PixelAt(*image, MAP_IMAGE_WIDTH, MAP_IMAGE_HEIGHT, x, y);
                if (got != ExpectedFieldPixel(field, bSheet, x, y) && ++wrong <= 3) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

Field FieldOf(uint8_t (*kindAt)(int32_t col, int32_t row)) {
    Field field{};
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            field[static_cast<size_t>(row)][static_cast<size_t>(col)] = kindAt(col, row);
        }
    }
    return field;
}

TEST_F(ComposeTest, EmptyFieldShowsTheGridWithoutRightAndTopLines) {
    const Field field{};
    auto image = std::make_unique<MapImage>();
    ComposeFieldImage(field, m_sheet, *image);
    auto at = [&](int32_t x, int32_t y) {
        return PixelAt(*image, MAP_IMAGE_WIDTH, MAP_IMAGE_HEIGHT, x, y);
    };
    EXPECT_EQ(at(0, 0), WHITE);
    for (int32_t x = 1; x < 16; ++x) {
        EXPECT_EQ(at(x, 0), BLACK) << x;
    }
    EXPECT_EQ(at(415, 0), BLACK);
    EXPECT_EQ(at(415, 15), WHITE);
    EXPECT_EQ(at(415, 207), WHITE);
    EXPECT_EQ(at(400, 100), WHITE);
    EXPECT_EQ(at(401, 100), BLACK);
    CheckFieldImage(field, m_sheet, true);
}

TEST_F(ComposeTest, CellsShowTheirKindsFrameOverTheGrid) {
    const Field corner = FieldOf([](int32_t col, int32_t row) -> uint8_t {
        return col == 25 && row == 12 ? CELL_HASH : CELL_EMPTY;
    });
    const Field full = FieldOf([](int32_t col, int32_t row) -> uint8_t {
        return static_cast<uint8_t>((col + row) % 6 + 1);
    });
    const Field mixed = FieldOf([](int32_t col, int32_t row) -> uint8_t {
        return static_cast<uint8_t>((col * 5 + row * 3) % KIND_COUNT);
    });
    for (const Field* field : {&corner, &full, &mixed}) {
        CheckFieldImage(*field, m_sheet, true);
    }
}

// Sheets and frame sizes other than the editor's own: each cell shows the part of its frame
// that lies inside the sheet, and the grid wherever the frame does not reach.
struct CutCase {
    const char* szName;
    int32_t sheetWidth, sheetHeight, frameWidth, frameHeight;
};

void PrintTo(const CutCase& c, std::ostream* pOut) {
    *pOut << c.szName;
}

class ComposeCutTest : public testing::TestWithParam<CutCase> {};

TEST_P(ComposeCutTest, CellsShowWhatOfTheirFrameIsInsideTheSheet) {
    const CutCase& c = GetParam();
    BmpSpec spec;
    spec.width = c.sheetWidth;
    spec.height = c.sheetHeight;
    const std::vector<uint8_t> bytes = MakeBmp(spec);
    std::FILE* stream = StreamOf(bytes);
    ASSERT_NE(stream, nullptr);
    CSpriteSheet sheet;
    ASSERT_EQ(sheet.LoadFrom(stream), 0);
    std::fclose(stream);
    sheet.SetFrameSize(c.frameWidth, c.frameHeight);
    // Every kind, and a byte past the kinds, whose frame only a wide sheet holds.
    Field field{};
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            field[static_cast<size_t>(row)][static_cast<size_t>(col)] =
                static_cast<uint8_t>((col + row * 3) % (KIND_COUNT + 2));
        }
    }
    auto image = std::make_unique<MapImage>();
    for (const uint8_t leftover : {uint8_t{0x00}, uint8_t{0xA5}}) {
        image->fill(leftover);
        ComposeFieldImage(field, sheet, *image);
        int32_t wrong = 0;
        for (int32_t y = 0; y < MAP_IMAGE_HEIGHT; ++y) {
            for (int32_t x = 0; x < MAP_IMAGE_WIDTH; ++x) {
                const uint8_t kind =
                    field[static_cast<size_t>(y / CELL_SIZE)][static_cast<size_t>(x / CELL_SIZE)];
                const int32_t fx = kind * c.frameWidth + x % CELL_SIZE;
                const int32_t fy = y % CELL_SIZE;
                const bool bFrame = kind != CELL_EMPTY && x % CELL_SIZE < c.frameWidth &&
                                    fy < c.frameHeight && fx < c.sheetWidth && fy < c.sheetHeight;
                const Rgb want =
                    bFrame ? TrueColour(fx, fy) : ExpectedFieldPixel(Field{}, false, x, y);
                if (PixelAt(*image, MAP_IMAGE_WIDTH, MAP_IMAGE_HEIGHT, x, y) != want &&
                    ++wrong <= 3) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "), kind " << int{kind};
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

const CutCase CUT_CASES[] = {
    {"four_frames_wide", 64, 16, 16, 16},
    {"frames_cut_at_the_bottom", 112, 10, 16, 16},
    {"last_frame_cut_at_the_right", 104, 16, 16, 16},
    {"wider_and_taller_sheet", 160, 24, 16, 16},
    {"smaller_frames", 112, 16, 8, 12},
    {"cell_wide_frames_half_a_cell_high", 112, 32, 16, 8},
};

INSTANTIATE_TEST_SUITE_P(Sheets, ComposeCutTest, testing::ValuesIn(CUT_CASES),
                         [](const auto& param) { return std::string(param.param.szName); });

TEST_F(ComposeTest, WithoutASheetTheFieldIsGridAndTheStripBlack) {
    const Field full = FieldOf([](int32_t, int32_t) -> uint8_t { return CELL_DOLLAR; });
    CheckFieldImage(full, m_noSheet, false);
    auto strip = std::make_unique<ToolImage>();
    for (uint8_t tool = 0; tool < KIND_COUNT; ++tool) {
        strip->fill(0x77);
        ComposeToolImage(tool, m_noSheet, *strip);
        EXPECT_EQ(std::count(strip->begin(), strip->end(), 0), strip->size()) << int{tool};
    }
}

TEST_F(ComposeTest, ToolStripFramesTheSelectedKindInRed) {
    auto strip = std::make_unique<ToolImage>();
    for (uint8_t tool = 0; tool < KIND_COUNT; ++tool) {
        strip->fill(0x77);
        ComposeToolImage(tool, m_sheet, *strip);
        int32_t wrong = 0;
        for (int32_t y = 0; y < TOOL_IMAGE_HEIGHT; ++y) {
            for (int32_t x = 0; x < TOOL_IMAGE_WIDTH; ++x) {
                const Rgb got = PixelAt(*strip, TOOL_IMAGE_WIDTH, TOOL_IMAGE_HEIGHT, x, y);
                if (got != ExpectedToolPixel(tool, true, x, y) && ++wrong <= 3) {
                    ADD_FAILURE() << "tool " << int{tool} << " pixel (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
