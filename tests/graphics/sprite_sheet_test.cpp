#include "sprite_sheet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "case_names.h"

namespace {

using case_names::CASE_NAME;
using case_names::PrintTo;

int32_t LoadBytes(CSpriteSheet& sheet, const std::vector<uint8_t>& bytes,
                  SheetLoadReport* pReport = nullptr) {
    std::FILE* stream = StreamOf(bytes);
    if (stream == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return -1;
    }
    const int32_t result = sheet.LoadFrom(stream, pReport);
    std::fclose(stream);
    return result;
}

Rgb SheetPixel(const CSpriteSheet& sheet, int32_t x, int32_t y) {
    const uint8_t* p = sheet.m_pPixels.get() + (static_cast<size_t>(y) * sheet.m_nWidth + x) * 3;
    return {p[0], p[1], p[2]};
}

// The colour a fixture's pixel should load as.
Rgb Expected(const BmpSpec& spec, int32_t x, int32_t y) {
    if (spec.bitCount == 24) {
        return TrueColour(x, y);
    }
    const uint32_t entries = spec.clrUsed == 0 ? 256 : spec.clrUsed;
    const uint8_t k = PaletteIndex(x, y);
    return k < entries ? PaletteColour(k) : Rgb{0, 0, 0};
}

struct ValidCase {
    const char* name;
    BmpSpec spec;
};

BmpSpec Spec24(int32_t width, int32_t height) {
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    return spec;
}

BmpSpec Spec8(int32_t width, int32_t height, uint32_t entries = 256) {
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitCount = 8;
    spec.clrUsed = entries == 256 ? 0 : entries;
    spec.paletteEntries = entries;
    return spec;
}

template <class Change>
BmpSpec With(BmpSpec spec, Change change) {
    change(spec);
    return spec;
}

const ValidCase VALID[] = {
    {"24-bit sheet size, bfSize left 0", Spec24(112, 16)},
    {"24-bit, rows of 15 padded to 16, odd height", Spec24(5, 3)},
    {"24-bit, rows of 12 need no filler", Spec24(4, 2)},
    {"24-bit, one pixel", Spec24(1, 1)},
    {"24-bit top-down", Spec24(5, -3)},
    {"24-bit widest", Spec24(16384, 1)},
    {"24-bit, 124-byte info header", With(Spec24(6, 4), [](BmpSpec& s) { s.infoSize = 124; })},
    {"24-bit, rows after a gap", With(Spec24(3, 2), [](BmpSpec& s) { s.gap = 10; })},
    {"24-bit, rows after a gap of one byte", With(Spec24(3, 2), [](BmpSpec& s) { s.gap = 1; })},
    {"24-bit, bfOffBits inside the headers",
     With(Spec24(3, 2), [](BmpSpec& s) { s.offBits = 20; })},
    {"24-bit, any signature", With(Spec24(2, 2), [](BmpSpec& s) { s.signature = 0x5858; })},
    {"24-bit, bfSize nonsense", With(Spec24(2, 2), [](BmpSpec& s) { s.fileSize = 7; })},
    {"8-bit, rows of 13 padded to 16", Spec8(13, 2)},
    {"8-bit, rows of 16, odd height", Spec8(16, 3)},
    {"8-bit, every index", Spec8(256, 1)},
    {"8-bit tallest", Spec8(1, -16384)},
    {"8-bit top-down", Spec8(6, -5)},
    {"8-bit, two-entry table, other indices black",
     With(Spec8(13, 3, 2), [](BmpSpec& s) { s.gap = 3; })},
    {"8-bit, short table, bfOffBits 0", With(Spec8(5, 2, 16), [](BmpSpec& s) { s.offBits = 0; })},
    {"8-bit, all 256 colours counted", With(Spec8(5, 2), [](BmpSpec& s) { s.clrUsed = 256; })},
    {"8-bit, 108-byte info header", With(Spec8(7, 3), [](BmpSpec& s) { s.infoSize = 108; })},
};

class LoadValid : public testing::TestWithParam<ValidCase> {};

TEST_P(LoadValid, LoadsUprightWithTheFrameOnTheWholeSheet) {
    const BmpSpec& spec = GetParam().spec;
    CSpriteSheet sheet;
    sheet.SetTarget(30, 40);
    sheet.SelectFrame(2, 3);
    SheetLoadReport report;
    report.refusal = SheetRefusal::NO_MEMORY;
    ASSERT_EQ(LoadBytes(sheet, MakeBmp(spec), &report), 0);
    EXPECT_EQ(report.refusal, SheetRefusal::NONE);
    EXPECT_EQ(report.nBitCount, spec.bitCount);
    const int32_t rows = spec.height < 0 ? -spec.height : spec.height;
    EXPECT_EQ(report.nRowsRead, static_cast<uint64_t>(rows));
    ASSERT_NE(sheet.m_pPixels, nullptr);
    EXPECT_EQ(sheet.m_nWidth, spec.width);
    EXPECT_EQ(sheet.m_nHeight, rows);
    EXPECT_EQ(sheet.m_nFrameWidth, spec.width);
    EXPECT_EQ(sheet.m_nFrameHeight, rows);
    EXPECT_EQ(sheet.m_nFrameOffset, 0);
    EXPECT_EQ(sheet.m_nFrameCol, 0);
    EXPECT_EQ(sheet.m_nFrameRow, 0);
    EXPECT_EQ(sheet.m_nTargetWidth, 30);
    EXPECT_EQ(sheet.m_nTargetHeight, 40);
    int32_t wrong = 0;
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < spec.width; ++x) {
            if (SheetPixel(sheet, x, y) != Expected(spec, x, y) && ++wrong <= 3) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Sheets, LoadValid, testing::ValuesIn(VALID), CASE_NAME);

struct BrokenCase {
    const char* name;
    std::vector<uint8_t> bytes;
    SheetRefusal refusal;  // the first rule the file breaks
};

std::vector<uint8_t> Cut(const BmpSpec& spec, size_t size) {
    std::vector<uint8_t> bytes = MakeBmp(spec);
    bytes.resize(size);
    return bytes;
}

std::vector<uint8_t> Headers(BmpSpec spec) {
    spec.bHeadersOnly = true;
    return MakeBmp(spec);
}

template <class Change>
std::vector<uint8_t> Bmp(BmpSpec spec, Change change) {
    change(spec);
    return MakeBmp(spec);
}

std::vector<BrokenCase> BrokenCases() {
    const BmpSpec s24 = Spec24(5, 3);  // 54 + 3 rows of 16
    const BmpSpec s8 = Spec8(5, 3);    // 54 + 1024 + 3 rows of 8
    return {
        {"empty file", {}, SheetRefusal::SHORT_HEADERS},
        {"cut in the file header", Cut(s24, 10), SheetRefusal::SHORT_HEADERS},
        {"cut in the info header", Cut(s24, 53), SheetRefusal::SHORT_HEADERS},
        {"cut in a larger info header", Cut(With(s24, [](BmpSpec& s) { s.infoSize = 124; }), 100),
         SheetRefusal::SHORT_INFO_HEADER},
        {"cut in the colour table", Cut(s8, 54 + 1023), SheetRefusal::SHORT_COLOUR_TABLE},
        {"cut in a short colour table", Cut(Spec8(5, 3, 4), 54 + 15),
         SheetRefusal::SHORT_COLOUR_TABLE},
        {"cut before bfOffBits", Cut(With(s24, [](BmpSpec& s) { s.gap = 20; }), 54 + 19),
         SheetRefusal::SHORT_GAP},
        {"24-bit, last filler byte missing", Cut(s24, 54 + 48 - 1), SheetRefusal::SHORT_PIXELS},
        {"8-bit, last row missing", Cut(s8, 54 + 1024 + 16), SheetRefusal::SHORT_PIXELS},
        {"top-down, cut in the rows", Cut(Spec24(5, -3), 54 + 20), SheetRefusal::SHORT_PIXELS},
        {"width 0", Bmp(s24, [](BmpSpec& s) { s.width = 0; }), SheetRefusal::WIDTH},
        {"width -1", Headers(With(s24, [](BmpSpec& s) { s.width = -1; })), SheetRefusal::WIDTH},
        {"width INT_MIN", Headers(With(s24, [](BmpSpec& s) { s.width = INT_MIN; })),
         SheetRefusal::WIDTH},
        // Whole files, so that the size bound and not a short read refuses them.
        {"width 16385", Bmp(s24, [](BmpSpec& s) { s.width = 16385; }), SheetRefusal::WIDTH},
        {"height 0", Bmp(s24, [](BmpSpec& s) { s.height = 0; }), SheetRefusal::HEIGHT},
        {"height 16385", Bmp(s24, [](BmpSpec& s) { s.height = 16385; }), SheetRefusal::HEIGHT},
        {"height -16385", Bmp(s24, [](BmpSpec& s) { s.height = -16385; }), SheetRefusal::HEIGHT},
        {"height INT_MIN", Headers(With(s24, [](BmpSpec& s) { s.height = INT_MIN; })),
         SheetRefusal::HEIGHT},
        // Refused at the short read; that no 805 MB are taken first is what the fuzzer's
        // allocation limit watches.
        {"16384 x 16384 promised, three rows held",
         Bmp(s24,
             [](BmpSpec& s) {
                 s.width = 16384;
                 s.height = 16384;
                 s.cutAt = 54 + 3 * 16384 * 3;
             }),
         SheetRefusal::SHORT_PIXELS},
        {"planes 0", Bmp(s24, [](BmpSpec& s) { s.planes = 0; }), SheetRefusal::PLANES},
        {"planes 2", Bmp(s24, [](BmpSpec& s) { s.planes = 2; }), SheetRefusal::PLANES},
        {"RLE8", Bmp(s8, [](BmpSpec& s) { s.compression = 1; }), SheetRefusal::COMPRESSION},
        {"bit fields", Bmp(s24, [](BmpSpec& s) { s.compression = 3; }), SheetRefusal::COMPRESSION},
        {"1 bit", Bmp(s24, [](BmpSpec& s) { s.bitCount = 1; }), SheetRefusal::BIT_COUNT},
        {"4 bits", Bmp(s24, [](BmpSpec& s) { s.bitCount = 4; }), SheetRefusal::BIT_COUNT},
        {"16 bits", Bmp(s24, [](BmpSpec& s) { s.bitCount = 16; }), SheetRefusal::BIT_COUNT},
        {"32 bits", Bmp(s24, [](BmpSpec& s) { s.bitCount = 32; }), SheetRefusal::BIT_COUNT},
        {"0 bits", Bmp(s24, [](BmpSpec& s) { s.bitCount = 0; }), SheetRefusal::BIT_COUNT},
        {"12-byte core header", Bmp(s24, [](BmpSpec& s) { s.infoSize = 12; }),
         SheetRefusal::INFO_HEADER_SIZE},
        {"39-byte info header", Bmp(s24, [](BmpSpec& s) { s.infoSize = 39; }),
         SheetRefusal::INFO_HEADER_SIZE},
        {"257 colours", Bmp(s8, [](BmpSpec& s) { s.clrUsed = 257; }), SheetRefusal::COLOUR_COUNT},
        {"huge info header, file ends",
         Headers(With(s24,
                      [](BmpSpec& s) {
                          s.infoSize = 0xFFFFFFF0;
                          s.bHeadersOnly = true;
                      })),
         SheetRefusal::SHORT_INFO_HEADER},
    };
}

class LoadBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(LoadBroken, RejectsAndKeepsSelectionAndTarget) {
    CSpriteSheet sheet;
    ASSERT_EQ(LoadBytes(sheet, MakeBmp(Spec24(32, 32))), 0);
    sheet.SetFrameSize(16, 16);
    sheet.SelectFrame(1, 1);
    sheet.SetTarget(30, 40);
    SheetLoadReport report;
    EXPECT_EQ(LoadBytes(sheet, GetParam().bytes, &report), 1);
    EXPECT_EQ(report.refusal, GetParam().refusal);
    EXPECT_EQ(sheet.m_pPixels, nullptr);
    EXPECT_EQ(sheet.m_nWidth, 0);
    EXPECT_EQ(sheet.m_nHeight, 0);
    EXPECT_EQ(sheet.m_nFrameWidth, 0);
    EXPECT_EQ(sheet.m_nFrameHeight, 0);
    EXPECT_EQ(sheet.m_nFrameOffset, 0);
    EXPECT_EQ(sheet.m_nFrameCol, 1);
    EXPECT_EQ(sheet.m_nFrameRow, 1);
    EXPECT_EQ(sheet.m_nTargetWidth, 30);
    EXPECT_EQ(sheet.m_nTargetHeight, 40);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadBroken, testing::ValuesIn(BrokenCases()), CASE_NAME);

TEST(SpriteSheetLoad, ReportsTheHeaderFieldsOfARefusedFile) {
    CSpriteSheet sheet;
    SheetLoadReport report;
    BmpSpec spec = Spec24(112, 16);
    spec.bitCount = 32;
    spec.clrUsed = 3;
    spec.signature = 0x1234;
    ASSERT_EQ(LoadBytes(sheet, MakeBmp(spec), &report), 1);
    EXPECT_EQ(report.refusal, SheetRefusal::BIT_COUNT);
    EXPECT_TRUE(report.bHeaders);
    EXPECT_EQ(report.nSignature, 0x1234);
    EXPECT_EQ(report.nWidth, 112);
    EXPECT_EQ(report.nHeight, 16);
    EXPECT_EQ(report.nPlanes, 1);
    EXPECT_EQ(report.nBitCount, 32);
    EXPECT_EQ(report.nCompression, 0U);
    EXPECT_EQ(report.nInfoSize, 40U);
    EXPECT_EQ(report.nClrUsed, 3U);
    EXPECT_EQ(report.nOffBits, 54U);

    // Where the rows were cut: 8-bit, 13 wide, rows of 16 bytes behind a 1024-byte table.
    ASSERT_EQ(LoadBytes(sheet, Cut(Spec8(13, 5), 54 + 1024 + 2 * 16 + 3), &report), 1);
    EXPECT_EQ(report.refusal, SheetRefusal::SHORT_PIXELS);
    EXPECT_EQ(report.nRowsStart, 54U + 1024U);
    EXPECT_EQ(report.nRowBytes, 16U);
    EXPECT_EQ(report.nRowsRead, 2U);

    // A report from an earlier load does not linger.
    ASSERT_EQ(LoadBytes(sheet, {1, 2, 3}, &report), 1);
    EXPECT_EQ(report.refusal, SheetRefusal::SHORT_HEADERS);
    EXPECT_FALSE(report.bHeaders);
    EXPECT_EQ(report.nWidth, 0);
}

class TempDir : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/korridon_sprite_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::remove((m_dir + "/sprite.bmp").c_str());
        rmdir(m_dir.c_str());
    }
    std::string m_dir;
};

TEST_F(TempDir, LoadThatCannotOpenChangesNothingAndCreatesNothing) {
    CSpriteSheet sheet;
    ASSERT_EQ(LoadBytes(sheet, MakeBmp(Spec24(4, 2))), 0);
    sheet.SelectFrame(1, 0);
    const uint8_t* pixels = sheet.m_pPixels.get();
    const std::string missing = m_dir + "/sprite.bmp";
    // No path at all is refused like a path that leads to no file.
    for (const char* path : {missing.c_str(), m_dir.c_str(), static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(sheet.Load(path), 1) << (path != nullptr ? path : "no path");
        EXPECT_EQ(sheet.m_pPixels.get(), pixels);
        EXPECT_EQ(sheet.m_nWidth, 4);
        EXPECT_EQ(sheet.m_nFrameOffset, 12);
    }
    EXPECT_NE(access(missing.c_str(), F_OK), 0) << "Load created the file";
}

TEST_F(TempDir, LoadReadsAFileAndReplacesThePicture) {
    const std::string path = m_dir + "/sprite.bmp";
    const std::vector<uint8_t> bytes = MakeBmp(Spec8(3, 5));
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    ASSERT_EQ(std::fclose(out), 0);

    CSpriteSheet sheet;
    ASSERT_EQ(LoadBytes(sheet, MakeBmp(Spec24(112, 16))), 0);
    ASSERT_EQ(sheet.Load(path.c_str()), 0);
    EXPECT_EQ(sheet.m_nWidth, 3);
    EXPECT_EQ(sheet.m_nHeight, 5);
    EXPECT_EQ(SheetPixel(sheet, 2, 4), PaletteColour(PaletteIndex(2, 4)));
}

TEST(SpriteSheetLoad, ReadsFromAPipeWithoutSeeking) {
    BmpSpec spec = Spec8(9, 4, 3);
    spec.gap = 50;
    const std::vector<uint8_t> bytes = MakeBmp(spec);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fds[1]);
    std::FILE* stream = fdopen(fds[0], "rb");
    ASSERT_NE(stream, nullptr);
    CSpriteSheet sheet;
    EXPECT_EQ(sheet.LoadFrom(stream), 0);
    std::fclose(stream);
    EXPECT_EQ(SheetPixel(sheet, 1, 0), PaletteColour(1));
    EXPECT_EQ(SheetPixel(sheet, 8, 3), (Rgb{0, 0, 0}));
}

// ---- the frame blitter

constexpr uint8_t UNTOUCHED = 0xAB;

TEST(SpriteSheetFrames, SelectFrameTakesTheFrameSizeOfTheMoment) {
    CSpriteSheet sheet;
    ASSERT_EQ(LoadBytes(sheet, MakeBmp(Spec24(112, 32))), 0);
    sheet.SetFrameSize(16, 16);
    sheet.SelectFrame(3, 0);
    EXPECT_EQ(sheet.m_nFrameOffset, 144);
    sheet.SelectFrame(0, 1);
    EXPECT_EQ(sheet.m_nFrameOffset, 5376);
    sheet.SelectFrame(2, 0);
    EXPECT_EQ(sheet.m_nFrameOffset, 96);
    sheet.SetFrameSize(8, 16);
    EXPECT_EQ(sheet.m_nFrameOffset, 96);
    EXPECT_EQ(sheet.m_nFrameCol, 2);
    sheet.SelectFrame(2, 0);
    EXPECT_EQ(sheet.m_nFrameOffset, 48);
}

TEST(SpriteSheetFrames, ConvertsRedGreenBlueToTheTargetsOrder) {
    // The file stores blue 50, green 100, red 200.
    std::vector<uint8_t> bytes = MakeBmp(Spec24(1, 1));
    bytes[54] = 50;
    bytes[55] = 100;
    bytes[56] = 200;
    CSpriteSheet sheet;
    ASSERT_EQ(LoadBytes(sheet, bytes), 0);
    EXPECT_EQ(SheetPixel(sheet, 0, 0), (Rgb{200, 100, 50}));
    uint8_t target[3] = {};
    sheet.SetTarget(1, 1);
    sheet.Draw(0, 0, target);
    EXPECT_EQ(std::vector<uint8_t>(target, target + 3), (std::vector<uint8_t>{50, 100, 200}));
}

TEST(SpriteSheetFrames, DrawsNothingWithoutAPicture) {
    CSpriteSheet sheet;
    sheet.SetFrameSize(16, 16);
    sheet.SetTarget(16, 16);
    std::vector<uint8_t> target(16 * 16 * 3, UNTOUCHED);
    const std::vector<uint8_t> before = target;
    sheet.Draw(0, 0, target.data());
    sheet.DrawSelected(0, 0, target.data());
    EXPECT_EQ(target, before);

    ASSERT_EQ(LoadBytes(sheet, MakeBmp(Spec24(16, 16))), 0);
    sheet.Free();
    EXPECT_EQ(sheet.m_pPixels, nullptr);
    sheet.Draw(0, 0, target.data());
    sheet.DrawSelected(0, 0, target.data());
    EXPECT_EQ(target, before);
}

struct DrawCase {
    const char* name;
    int32_t sheetWidth, sheetHeight;
    int32_t frameWidth, frameHeight;  // 0: leave the frame as Load set it
    int32_t col, row;
    int32_t targetWidth, targetHeight;
    int32_t x, y;
};

const DrawCase DRAWS[] = {
    {"inside the strip", 112, 16, 16, 16, 6, 0, 112, 16, 96, 0},
    {"last column and bottom row", 112, 16, 16, 16, 4, 0, 416, 208, 400, 192},
    {"cut at the right edge", 112, 16, 16, 16, 2, 0, 416, 208, 408, 0},
    {"one pixel over the right edge", 112, 16, 16, 16, 2, 0, 416, 208, 401, 100},
    {"cut at the bottom edge", 112, 16, 16, 16, 2, 0, 416, 208, 0, 200},
    {"at the right edge: nothing", 112, 16, 16, 16, 1, 0, 416, 208, 416, 0},
    {"below the bottom: nothing", 112, 16, 16, 16, 1, 0, 416, 208, 0, 208},
    {"cut at the left and top", 112, 16, 16, 16, 3, 0, 112, 16, -5, -3},
    {"wholly left: nothing", 112, 16, 16, 16, 3, 0, 112, 16, -16, 0},
    {"far positions: nothing", 112, 16, 16, 16, 3, 0, 112, 16, INT_MAX, INT_MIN},
    {"far negative positions: nothing", 112, 16, 16, 16, 3, 0, 112, 16, INT_MIN, INT_MIN},
    {"frame cut at the sheet's right", 100, 16, 16, 16, 6, 0, 112, 16, 96, 0},
    {"frame past the sheet's right: nothing", 100, 16, 16, 16, 7, 0, 112, 16, 0, 0},
    {"frame cut at the sheet's bottom", 112, 10, 16, 16, 1, 0, 112, 16, 0, 0},
    {"frame below the sheet: nothing", 112, 16, 16, 16, 0, 1, 112, 16, 0, 0},
    {"frame left of the sheet: nothing", 112, 16, 16, 16, -1, 0, 112, 16, 16, 0},
    {"frame on the second band", 112, 32, 16, 16, 2, 1, 112, 16, 32, 0},
    {"frame selected far away: nothing", 112, 16, 16, 16, INT_MAX, INT_MAX, 112, 16, 0, 0},
    {"tiny frame is all border", 112, 16, 3, 3, 5, 2, 20, 20, 7, 9},
    // One side 16, the other not: not the whole 16 x 16 cell of a paint.
    {"frame 8 wide, 16 high", 112, 16, 8, 16, 3, 0, 112, 16, 40, 0},
    {"frame 16 wide, 8 high", 112, 32, 16, 8, 2, 1, 112, 16, 40, 0},
    {"whole sheet after Load", 20, 10, 0, 0, 0, 0, 16, 8, 2, 1},
};

// The target as it should be, worked out pixel by pixel.
std::vector<uint8_t> ExpectedTarget(const DrawCase& d, bool bSelected) {
    const int64_t fw = d.frameWidth == 0 ? d.sheetWidth : d.frameWidth;
    const int64_t fh = d.frameHeight == 0 ? d.sheetHeight : d.frameHeight;
    std::vector<uint8_t> target(static_cast<size_t>(d.targetWidth * d.targetHeight * 3), UNTOUCHED);
    for (int64_t ty = 0; ty < d.targetHeight; ++ty) {
        for (int64_t tx = 0; tx < d.targetWidth; ++tx) {
            const int64_t c = tx - d.x;
            const int64_t r = ty - d.y;
            const int64_t sx = d.col * fw + c;
            const int64_t sy = d.row * fh + r;
            if (c < 0 || c >= fw || r < 0 || r >= fh || sx < 0 || sx >= d.sheetWidth || sy < 0 ||
                sy >= d.sheetHeight) {
                continue;
            }
            const bool bRed = bSelected && (c <= 1 || c >= fw - 2 || r <= 1 || r >= fh - 2);
            const Rgb colour = bRed
                                   ? Rgb{255, 32, 32}
                                   : TrueColour(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
            uint8_t* p = target.data() + ((d.targetHeight - 1 - ty) * d.targetWidth + tx) * 3;
            p[0] = colour.b;
            p[1] = colour.g;
            p[2] = colour.r;
        }
    }
    return target;
}

class DrawFrames : public testing::TestWithParam<DrawCase> {};

TEST_P(DrawFrames, WritesTheFramePartInsideSheetAndTarget) {
    const DrawCase& d = GetParam();
    CSpriteSheet sheet;
    ASSERT_EQ(LoadBytes(sheet, MakeBmp(Spec24(d.sheetWidth, d.sheetHeight))), 0);
    if (d.frameWidth != 0) {
        sheet.SetFrameSize(d.frameWidth, d.frameHeight);
        sheet.SelectFrame(d.col, d.row);
    }
    sheet.SetTarget(d.targetWidth, d.targetHeight);
    for (const bool bSelected : {false, true}) {
        std::vector<uint8_t> target(static_cast<size_t>(d.targetWidth * d.targetHeight * 3),
                                    UNTOUCHED);
        if (bSelected) {
            sheet.DrawSelected(d.x, d.y, target.data());
        } else {
            sheet.Draw(d.x, d.y, target.data());
        }
        EXPECT_EQ(target, ExpectedTarget(d, bSelected)) << (bSelected ? "DrawSelected" : "Draw");
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, DrawFrames, testing::ValuesIn(DRAWS), CASE_NAME);

}  // namespace
