// korridon-map sheet check, preview and convert, run in-process on fixtures built in code.

#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bmp_builder.h"
#include "case_names.h"
#include "failing_new.h"
#include "measured_run.h"
#include "png_builder.h"
#include "png_reader.h"
#include "png_test_support.h"
#include "sheet_commands.h"
#include "sprite_sheet.h"
#include "tool_test_support.h"

namespace {

using case_names::CASE_NAME;
using case_names::PrintTo;

ToolRun Check(const std::vector<std::string>& files) {
    SheetCheckOptions options;
    options.files = files;
    return RunCaptured(
        [&](std::FILE* out, std::FILE* err) { return RunSheetCheck(options, out, err); });
}

ToolRun Convert(const std::string& input, const std::string& output) {
    SheetConvertOptions options;
    options.input = input;
    options.output = output;
    return RunCaptured(
        [&](std::FILE* out, std::FILE* err) { return RunSheetConvert(options, out, err); });
}

ToolRun Preview(const std::string& sheet, const std::string& output, int32_t nScale) {
    SheetPreviewOptions options;
    options.sheet = sheet;
    options.output = output;
    options.nScale = nScale;
    return RunCaptured(
        [&](std::FILE* out, std::FILE* err) { return RunSheetPreview(options, out, err); });
}

BmpSpec Sheet24(int32_t width = 112, int32_t height = 16) {
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    return spec;
}

template <class Change>
Bytes Bmp(BmpSpec spec, Change change) {
    change(spec);
    return MakeBmp(spec);
}

// The two headers of spec, the info header filled out to its full size; pixel data follows.
Bytes HeadersOf(BmpSpec spec) {
    spec.bHeadersOnly = true;
    Bytes out = MakeBmp(spec);
    out.resize(14 + spec.infoSize, 0);
    return out;
}

// A true 32-bit sheet, blue, green, red, alpha a pixel. With colour masks it has the 124-byte
// header and BI_BITFIELDS that painting programs write for pictures with alpha.
Bytes Bmp32(bool bMasks) {
    BmpSpec spec = Sheet24();
    spec.bitCount = 32;
    spec.infoSize = bMasks ? 124 : 40;
    spec.compression = bMasks ? 3 : 0;
    Bytes out = HeadersOf(spec);
    if (bMasks) {
        const uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        for (size_t i = 0; i < 4; ++i) {
            for (size_t k = 0; k < 4; ++k) {
                out[54 + i * 4 + k] = static_cast<uint8_t>(masks[i] >> (8 * k));
            }
        }
    }
    for (int32_t y = spec.height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < spec.width; ++x) {
            const Rgb c = TrueColour(x, y);
            out.insert(out.end(), {c.b, c.g, c.r, static_cast<uint8_t>(x * 2)});
        }
    }
    return out;
}

// A run-length encoded sheet: each frame's row one run of its own colour, rows ended by 0 0,
// the picture by 0 1. RLE8 has a 256-entry table, RLE4 a 16-entry one and two indices a byte.
Bytes BmpRle(bool b4) {
    BmpSpec spec = Sheet24();
    spec.bitCount = b4 ? 4 : 8;
    spec.compression = b4 ? 2 : 1;
    spec.clrUsed = b4 ? 16 : 0;
    spec.offBits = 54 + (b4 ? 16 : 256) * 4;
    Bytes out = HeadersOf(spec);
    for (int32_t k = 0; k < (b4 ? 16 : 256); ++k) {
        const Rgb c = PaletteColour(k);
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    }
    for (int32_t y = 0; y < spec.height; ++y) {
        for (uint8_t frame = 0; frame < 7; ++frame) {
            out.insert(out.end(), {16, static_cast<uint8_t>(b4 ? frame * 0x11 : frame)});
        }
        out.insert(out.end(), {0, 0});
    }
    out.insert(out.end(), {0, 1});
    return out;
}

Bytes Cut(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// ---- sheet check

struct CheckCase {
    const char* name;
    Bytes bytes;
    std::string verdict;  // what follows "FILE: "
};

std::vector<CheckCase> CheckCases() {
    const BmpSpec s24 = Sheet24();
    BmpSpec s8 = Sheet24();
    s8.bitCount = 8;
    PngSpec pngSpec;
    pngSpec.samples.assign(size_t{112} * 16 * 4, 9);
    const Bytes png = MakePng(pngSpec);
    return {
        {"24-bit sheet", MakeBmp(s24),
         "loads: 112 x 16 pixels, all seven frames (width 112, height 16, 24 bits a pixel, "
         "compression 0 (none), info header 40 bytes, 0 colours)"},
        {"8-bit, top-down, larger", Bmp(s8, [](BmpSpec& s) { s.height = -40; }),
         "loads: 112 x 40 pixels, all seven frames (width 112, height -40, 8 bits a pixel"},
        {"32-bit", Bmp32(false),
         "refused: 32-bit pictures are not read: save as 24-bit (width 112, height 16, 32 bits "
         "a pixel, compression 0 (none), info header 40 bytes, 0 colours)"},
        {"32-bit with colour masks", Bmp32(true),
         "refused: pictures with colour masks (BI_BITFIELDS, as 16- and 32-bit files with alpha "
         "are saved) are not read: save as 24-bit (width 112, height 16, 32 bits a pixel, "
         "compression 3 (BI_BITFIELDS), info header 124 bytes, 0 colours)"},
        {"RLE8", BmpRle(false),
         "refused: RLE8-compressed pictures are not read: save uncompressed, as 24-bit (width "
         "112, height 16, 8 bits a pixel, compression 1 (RLE8)"},
        {"RLE4", BmpRle(true), "refused: RLE4-compressed pictures are not read"},
        {"JPEG inside", Bmp(s24, [](BmpSpec& s) { s.compression = 4; }),
         "refused: a JPEG picture inside a BMP is not read: save as an uncompressed 24-bit BMP "
         "(width 112, height 16, 24 bits a pixel, compression 4 (JPEG)"},
        {"PNG inside", Bmp(s24, [](BmpSpec& s) { s.compression = 5; }),
         "refused: a PNG picture inside a BMP is not read: save as an uncompressed 24-bit BMP "
         "(width 112, height 16, 24 bits a pixel, compression 5 (PNG)"},
        {"colour masks with alpha", Bmp(s24, [](BmpSpec& s) { s.compression = 6; }),
         "refused: pictures with colour masks (BI_BITFIELDS, as 16- and 32-bit files with alpha "
         "are saved) are not read: save as 24-bit (width 112, height 16, 24 bits a pixel, "
         "compression 6 (BI_ALPHABITFIELDS)"},
        {"an unknown compression", Bmp(s24, [](BmpSpec& s) { s.compression = 7; }),
         "refused: compression 7 is not read: save uncompressed, as 24-bit (width 112, height 16, "
         "24 bits a pixel, compression 7 (unknown)"},
        {"16-bit", Bmp(s24, [](BmpSpec& s) { s.bitCount = 16; }),
         "refused: 16-bit pictures are not read: save as 24-bit"},
        {"4-bit", Bmp(s24, [](BmpSpec& s) { s.bitCount = 4; }),
         "refused: 4-bit pictures are not read: save as 8-bit (256 colours) or 24-bit"},
        {"2 planes", Bmp(s24, [](BmpSpec& s) { s.planes = 2; }),
         "refused: the header gives 2 colour planes; a BMP has 1 (width 112, height 16, 24 bits "
         "a pixel, compression 0 (none), info header 40 bytes, 0 colours, 2 planes)"},
        {"0 planes", Bmp(s24, [](BmpSpec& s) { s.planes = 0; }),
         "refused: the header gives 0 colour planes; a BMP has 1 (width 112, height 16, 24 bits "
         "a pixel, compression 0 (none), info header 40 bytes, 0 colours, 0 planes)"},
        {"OS/2 header", Bmp(s24, [](BmpSpec& s) { s.infoSize = 12; }),
         "refused: the 12-byte OS/2 header is not read"},
        {"width 0", Bmp(s24, [](BmpSpec& s) { s.width = 0; }),
         "refused: the header gives a width of 0; a picture is 1 to 16384 pixels wide"},
        {"width 20000",
         Bmp(s24,
             [](BmpSpec& s) {
                 s.width = 20000;
                 s.bHeadersOnly = true;
             }),
         "refused: the picture is 20000 pixels wide; the editor reads at most 16384"},
        {"height -16385",
         Bmp(s24,
             [](BmpSpec& s) {
                 s.height = -16385;
                 s.bHeadersOnly = true;
             }),
         "refused: the picture is 16385 pixels high; the editor reads at most 16384"},
        {"257 colours", Bmp(s8, [](BmpSpec& s) { s.clrUsed = 257; }),
         "refused: the header lists 257 colours; an 8-bit picture has at most 256"},
        {"cut in the colour table", Cut(MakeBmp(s8), 54 + 100),
         "refused: the file ends inside its table of 256 colours"},
        {"cut before the rows", Cut(Bmp(s24, [](BmpSpec& s) { s.gap = 10; }), 60),
         "refused: the file ends before byte 64, where the header says the pixel rows begin"},
        {"cut in the rows", Cut(MakeBmp(s24), 54 + 336 * 2 + 5),
         "refused: the file ends after 2 of its 16 pixel rows; the whole picture needs 5430 "
         "bytes"},
        {"cut in the rows after a gap",
         Cut(Bmp(s24, [](BmpSpec& s) { s.gap = 10; }), 54 + 10 + 336 * 2 + 5),
         "refused: the file ends after 2 of its 16 pixel rows; the whole picture needs 5440 "
         "bytes"},
        {"10 bytes", Cut(MakeBmp(s24), 10),
         "refused: the file ends inside the 54 bytes that begin every BMP: it is not a BMP "
         "picture (10 bytes)"},
        {"a PNG", png,
         "refused: the header gives 0 colour planes; a BMP has 1; the file is a PNG picture: "
         "'korridon-map sheet convert' makes a BMP of it (" +
             std::to_string(png.size()) + " bytes)"},
        {"no signature",
         Bmp(s24,
             [](BmpSpec& s) {
                 s.signature = 0x2020;
                 s.bitCount = 32;
             }),
         "refused: 32-bit pictures are not read: save as 24-bit; the file does not start with "
         "\"BM\": it may not be a BMP"},
        {"100 wide", MakeBmp(Sheet24(100, 16)),
         "loads, but too small: the picture is 100 pixels wide; the seven frames need 112: '$' "
         "is drawn cut (width 100,"},
        {"96 wide", MakeBmp(Sheet24(96, 16)),
         "loads, but too small: the picture is 96 pixels wide; the seven frames need 112: '$' "
         "is not drawn at all (width 96,"},
        {"90 wide", MakeBmp(Sheet24(90, 16)),
         "loads, but too small: the picture is 90 pixels wide; the seven frames need 112: '!' "
         "is drawn cut and '$' is not drawn at all"},
        {"40 x 15", MakeBmp(Sheet24(40, 15)),
         "loads, but too small: the picture is 40 pixels wide; the seven frames need 112: 'P' "
         "is drawn cut and 'C', '#', '!' and '$' are not drawn at all; the picture is 15 pixels "
         "high; the frames need "
         "16: every frame is drawn cut"},
    };
}

class SheetCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(SheetCheck, SaysWhatTheLoaderMadeOfTheFile) {
    const CheckCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder.Write("sheet.bmp", c.bytes);
    const ToolRun run = Check({path});
    const bool bReady = c.verdict.rfind("loads:", 0) == 0;
    EXPECT_EQ(run.status, bReady ? 0 : 1) << run.out;
    EXPECT_EQ(run.err, "");
    const std::string line = run.out.substr(0, run.out.find('\n'));
    EXPECT_EQ(line.rfind(path + ": " + c.verdict, 0), 0U) << line;

    // The verdict is the loader's own.
    CSpriteSheet sheet;
    EXPECT_EQ(sheet.Load(path.c_str()),
              bReady || line.find("too small") != std::string::npos ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Files, SheetCheck, testing::ValuesIn(CheckCases()), CASE_NAME);

TEST(SheetCheckFiles, ExitStatusIsTheWorstFileAndEveryFileIsChecked) {
    ScratchFolder folder;
    const std::string good = folder.Write("good.bmp", MakeBmp(Sheet24()));
    const std::string small = folder.Write("small.bmp", MakeBmp(Sheet24(100, 16)));
    const std::string bad = folder.Write("bad.bmp", Bmp32(false));
    const std::string missing = folder.Path("missing.bmp");
    const std::string fifo = folder.Path("fifo.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    ToolRun run = Check({good, good});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\n2 sheets checked: 2 with all seven frames, 0 too small, 0 refused\n"),
              std::string::npos)
        << run.out;

    run = Check({small, good, bad});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("3 sheets checked: 1 with all seven frames, 1 too small, 1 refused\n"),
              std::string::npos)
        << run.out;

    // One unreadable file makes it 2, whatever the others.
    run = Check({good, missing});
    EXPECT_EQ(run.status, 2);

    // A FIFO is refused at once instead of waiting for a writer, like a missing file or a folder.
    run = Check({missing, bad, fifo, folder.Root(), good});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + missing + ": cannot read: No such file or directory\n" +
                           "korridon-map: " + fifo + ": cannot read: not a regular file\n" +
                           "korridon-map: " + folder.Root() +
                           ": cannot read: not a regular file\n");
    EXPECT_NE(run.out.find("2 sheets checked: 1 with all seven frames, 0 too small, 1 refused, "
                           "3 unreadable\n"),
              std::string::npos)
        << run.out;
}

// ---- sheet convert

struct Rgba {
    uint8_t r, g, b, a;
};

// A sample that follows from its place, so that every pixel differs from its neighbours.
uint16_t SampleAt(uint32_t x, uint32_t y, int c, uint8_t bitDepth) {
    uint32_t h = x * 73856093U ^ y * 19349663U ^ static_cast<uint32_t>(c + 1) * 83492791U;
    h ^= h >> 13;
    h *= 0x5bd1e995U;
    h ^= h >> 15;
    return static_cast<uint16_t>(h & ((1U << bitDepth) - 1));
}

PngSpec Png(uint8_t colourType, uint8_t bitDepth, uint32_t width = 112, uint32_t height = 16) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colourType = colourType;
    spec.bitDepth = bitDepth;
    const int channels = PngChannels(colourType);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                spec.samples.push_back(SampleAt(x, y, c, bitDepth));
            }
        }
    }
    return spec;
}

// A sample as 8 bits: 16-bit ones rounded, fewer bits spread over 0 to 255.
uint8_t Level(uint16_t v, uint8_t bitDepth) {
    const double top = static_cast<double>((1U << bitDepth) - 1);
    return static_cast<uint8_t>(std::lround(v * 255.0 / top));
}

// The pixel as the PNG defines it, alpha from tRNS included.
Rgba PngPixel(const PngSpec& s, uint32_t x, uint32_t y) {
    const int channels = PngChannels(s.colourType);
    const uint16_t* v = &s.samples[(size_t{y} * s.width + x) * channels];
    auto transparentIs = [&](int n) {
        if (s.transparency.size() != static_cast<size_t>(n) * 2) {
            return false;
        }
        for (int i = 0; i < n; ++i) {
            if (v[i] != (s.transparency[i * 2] << 8 | s.transparency[i * 2 + 1])) {
                return false;
            }
        }
        return true;
    };
    const uint8_t d = s.bitDepth;
    switch (s.colourType) {
        case PNG_GREY: {
            const uint8_t g = Level(v[0], d);
            return {g, g, g, static_cast<uint8_t>(transparentIs(1) ? 0 : 255)};
        }
        case PNG_GREY_ALPHA: {
            const uint8_t g = Level(v[0], d);
            return {g, g, g, Level(v[1], d)};
        }
        case PNG_RGB:
            return {Level(v[0], d), Level(v[1], d), Level(v[2], d),
                    static_cast<uint8_t>(transparentIs(3) ? 0 : 255)};
        case PNG_PALETTE:
            return {s.palette[v[0] * 3u], s.palette[v[0] * 3u + 1], s.palette[v[0] * 3u + 2],
                    v[0] < s.transparency.size() ? s.transparency[v[0]] : uint8_t{255}};
        default:
            return {Level(v[0], d), Level(v[1], d), Level(v[2], d), Level(v[3], d)};
    }
}

Rgb OverBlack(const Rgba& p) {
    auto weigh = [&](uint8_t c) { return static_cast<uint8_t>(std::lround(c * p.a / 255.0)); };
    return {weigh(p.r), weigh(p.g), weigh(p.b)};
}

struct ConvertCase {
    const char* name;
    PngSpec spec;
};

template <class Change>
PngSpec With(PngSpec spec, Change change) {
    change(spec);
    return spec;
}

PngSpec Palette(uint8_t bitDepth, size_t alphas) {
    PngSpec spec = Png(PNG_PALETTE, bitDepth);
    for (uint32_t k = 0; k < (1U << bitDepth); ++k) {
        const Rgb c = PaletteColour(static_cast<int32_t>(k));
        spec.palette.insert(spec.palette.end(), {c.r, c.g, c.b});
    }
    for (size_t k = 0; k < alphas; ++k) {
        spec.transparency.push_back(static_cast<uint8_t>(k * 37));
    }
    return spec;
}

const ConvertCase CONVERTS[] = {
    {"RGBA 8-bit", Png(PNG_RGBA, 8)},
    {"RGBA 16-bit", Png(PNG_RGBA, 16)},
    {"RGBA 8-bit interlaced, odd size",
     With(Png(PNG_RGBA, 8, 115, 21), [](PngSpec& s) { s.bInterlaced = true; })},
    {"RGB 8-bit", Png(PNG_RGB, 8)},
    {"RGB 16-bit, one colour transparent", With(Png(PNG_RGB, 16),
                                                [](PngSpec& s) {
                                                    s.samples[3] = s.samples[0] = 0x1234;
                                                    s.samples[4] = s.samples[1] = 0xABCD;
                                                    s.samples[5] = s.samples[2] = 0x0042;
                                                    s.transparency = {0x12, 0x34, 0xAB,
                                                                      0xCD, 0x00, 0x42};
                                                })},
    {"grey 1-bit", Png(PNG_GREY, 1)},
    {"grey 4-bit, one level transparent", With(Png(PNG_GREY, 4),
                                               [](PngSpec& s) {
                                                   s.transparency = {0, 7};
                                               })},
    {"grey 16-bit", Png(PNG_GREY, 16)},
    {"grey and alpha 8-bit", Png(PNG_GREY_ALPHA, 8)},
    {"grey and alpha 16-bit, taller", Png(PNG_GREY_ALPHA, 16, 112, 40)},
    {"palette 8-bit, some entries with alpha", Palette(8, 100)},
    {"palette 2-bit", Palette(2, 0)},
};

class SheetConvert : public testing::TestWithParam<ConvertCase> {};

TEST_P(SheetConvert, TheEditorLoadsThePngComposedOverBlack) {
    const PngSpec& spec = GetParam().spec;
    ScratchFolder folder;
    const std::string input = folder.Write("in.png", MakePng(spec));
    const std::string output = folder.Path("sprite.bmp");
    const ToolRun run = Convert(input, output);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");

    CSpriteSheet sheet;
    ASSERT_EQ(sheet.Load(output.c_str()), 0);
    ASSERT_EQ(sheet.m_nWidth, static_cast<int32_t>(spec.width));
    ASSERT_EQ(sheet.m_nHeight, static_cast<int32_t>(spec.height));
    int nWrong = 0;
    for (uint32_t y = 0; y < spec.height; ++y) {
        for (uint32_t x = 0; x < spec.width; ++x) {
            const uint8_t* p = sheet.m_pPixels.get() + (size_t{y} * spec.width + x) * 3;
            const Rgb want = OverBlack(PngPixel(spec, x, y));
            if (Rgb{p[0], p[1], p[2]} != want && ++nWrong <= 3) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << int{p[0]} << " "
                              << int{p[1]} << " " << int{p[2]} << ", want " << int{want.r} << " "
                              << int{want.g} << " " << int{want.b};
            }
        }
    }
    EXPECT_EQ(nWrong, 0);
    EXPECT_EQ(Check({output}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, SheetConvert, testing::ValuesIn(CONVERTS), CASE_NAME);

TEST(SheetConvertFiles, WritesTheBmpToStandardOutput) {
    ScratchFolder folder;
    const std::string input = folder.Write("in.png", MakePng(Png(PNG_RGB, 8)));
    const ToolRun run = Convert(input, "-");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string file = folder.Write("out.bmp", B(run.out));
    CSpriteSheet sheet;
    EXPECT_EQ(sheet.Load(file.c_str()), 0);
    // 24-bit, bottom row first, true sizes: 54 + 16 rows of 336 bytes.
    ASSERT_EQ(run.out.size(), 54U + 16 * 336);
    EXPECT_EQ(run.out.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(run.out[28]), 24);
}

// No memory for the decoded picture (1120 x 160, 700 KiB): the PNG is named, exit 2.
TEST(SheetConvertFiles, NoMemoryForThePictureIsExitTwo) {
    ScratchFolder folder;
    const std::string input = folder.Write("in.png", MakePng(Png(PNG_RGB, 8, 1120, 160)));
    g_nFailAllocationsFrom = 700000;
    const ToolRun run = Convert(input, folder.Path("out.bmp"));
    g_nFailAllocationsFrom = SIZE_MAX;
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + input + ": cannot read: out of memory\n");
    EXPECT_NE(access(folder.Path("out.bmp").c_str(), F_OK), 0);
}

// A chunk put in just before IEND, the last 12 bytes of every fixture.
Bytes WithChunkBeforeEnd(Bytes png, const char* type, const std::vector<uint8_t>& data) {
    Bytes chunk;
    PutChunk(chunk, type, data);
    png.insert(png.end() - 12, chunk.begin(), chunk.end());
    return png;
}

std::vector<uint8_t> Compressed(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        return {};
    }
    packed.resize(size);
    return packed;
}

// A zTXt chunk's data: keyword, its NUL, compression method 0, then the text compressed.
std::vector<uint8_t> ZtxtData(const std::vector<uint8_t>& text) {
    std::vector<uint8_t> data = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const std::vector<uint8_t> packed = Compressed(text);
    data.insert(data.end(), packed.begin(), packed.end());
    return data;
}

// The picture ends at IEND; the chunks around it that carry no pixels change nothing.
TEST(SheetConvertFiles, ReadsThePictureToIendAndSkipsTheChunksWithoutPixels) {
    const Bytes plain = MakePng(Png(PNG_RGB, 8));
    Bytes trailed = plain;
    trailed.insert(trailed.end(), 1000, 'x');
    const std::vector<uint8_t> text = {'K', 'e', 'y', 0, 'v', 'a', 'l', 'u', 'e'};
    Bytes annotated = WithChunkBeforeEnd(plain, "tEXt", text);
    annotated = WithChunkBeforeEnd(annotated, "zTXt", ZtxtData(std::vector<uint8_t>(5000, 'a')));
    annotated = WithChunkBeforeEnd(annotated, "prVt", {1, 2, 3});  // unknown, safe to skip
    Bytes broken = WithChunkBeforeEnd(plain, "tEXt", text);
    broken[broken.size() - 13] ^= 1;  // an ancillary chunk's checksum: libpng skips the chunk
    ScratchFolder folder;
    const ToolRun want = Convert(folder.Write("plain.png", plain), "-");
    ASSERT_EQ(want.status, 0) << want.err;
    for (const auto& [name, bytes] :
         {std::pair{"bytes after IEND", trailed}, std::pair{"text chunks", annotated},
          std::pair{"a text chunk with a broken checksum", broken}}) {
        SCOPED_TRACE(name);
        const ToolRun run = Convert(folder.Write("in.png", bytes), "-");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.out == want.out);
    }
}

// The sides' limits at their edge: 16384 is read, 16385 is not (the refusals' table).
TEST(SheetConvertFiles, ReadsEachSideUpToTheLimit) {
    ScratchFolder folder;
    for (const auto& [width, height] : {std::pair{16384U, 16U}, std::pair{112U, 16384U}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        PngSpec spec = Png(PNG_GREY, 1, width, 1);
        spec.height = height;
        spec.samples.clear();  // every pixel black
        const std::string output = folder.Path("out.bmp");
        const ToolRun run = Convert(folder.Write("in.png", MakePng(spec)), output);
        ASSERT_EQ(run.status, 0) << run.err;
        CSpriteSheet sheet;
        ASSERT_EQ(sheet.Load(output.c_str()), 0);
        EXPECT_EQ(sheet.m_nWidth, static_cast<int32_t>(width));
        EXPECT_EQ(sheet.m_nHeight, static_cast<int32_t>(height));
    }
}

// A few bytes of PNG may promise any picture, or any amount of text: whatever the file says,
// converting it holds a small multiple of the decoded limit beyond the floor, the program's peak
// when it converts nothing, measured the same way in the same run (a forked child starts with
// this process's resident pages, so the floor holds them too). At the limit the picture and its
// BMP take 1.75 times it; the sanitizers' shadow memory adds an eighth of that.
TEST(SheetConvertMemory, NoPngTakesMoreThanASmallMultipleOfTheDecodedLimit) {
    ScratchFolder folder;
    PngSpec huge = Png(PNG_GREY, 1, 16384, 1);  // 1 GiB decoded, 31 KiB stored
    huge.height = 16384;
    huge.samples.clear();
    PngSpec atLimit = huge;  // 64 MiB decoded, interlaced
    atLimit.width = 4096;
    atLimit.height = 4096;
    atLimit.bInterlaced = true;
    // 64 chunks that inflate to 500 MB of text in a 500 KB file.
    Bytes texts = MakePng(Png(PNG_RGB, 8));
    const std::vector<uint8_t> text = ZtxtData(std::vector<uint8_t>(7900000, 'a'));
    for (int i = 0; i < 64; ++i) {
        texts = WithChunkBeforeEnd(texts, "zTXt", text);
    }
    const struct {
        const char* name;
        Bytes png;
        int status;
    } cases[] = {
        {"1-bit 16384 x 16384", MakePng(huge), 1},
        {"1-bit 4096 x 4096 interlaced", MakePng(atLimit), 0},
        {"64 large zTXt chunks", texts, 0},
    };
    const MeasuredRun floor = RunMeasured({"--version"});
    ASSERT_EQ(floor.status, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = folder.Write("in.png", c.png);
        const MeasuredRun run =
            RunMeasured({"sheet", "convert", input, "-o", folder.Path("out.bmp")});
        EXPECT_EQ(run.status, c.status);
        EXPECT_LE(run.nPeakBytes, floor.nPeakBytes + 3 * PNG_MAX_DECODED_BYTES)
            << "floor " << floor.nPeakBytes;
    }
}

struct RefusedCase {
    const char* name;
    Bytes bytes;
    int status;
    const char* error;  // what follows "korridon-map: FILE: "
};

// The signature and a header for a width × height picture, then one empty IDAT and IEND.
Bytes Promised(uint32_t width, uint32_t height, uint8_t bitDepth = 8,
               uint8_t colourType = PNG_RGBA) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, width);
    PutBig32(header, height);
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    PutChunk(out, "IEND", {});
    return out;
}

std::vector<RefusedCase> RefusedCases() {
    Bytes badCrc = MakePng(Png(PNG_RGB, 8));
    badCrc[badCrc.size() - 13] ^= 1;  // the last byte of IDAT's checksum
    const Bytes whole = MakePng(Png(PNG_RGB, 8));
    Bytes badEnd = whole;
    badEnd.back() ^= 1;  // IEND's checksum
    return {
        {"111 wide", MakePng(Png(PNG_RGBA, 8, 111, 16)), 1,
         "refused: the picture is 111 pixels wide; the seven frames need 112\n"},
        {"15 high", MakePng(Png(PNG_GREY, 8, 200, 15)), 1,
         "refused: the picture is 15 pixels high; the frames need 16\n"},
        {"wider than the editor reads", MakePng(Png(PNG_GREY, 1, 16385, 16)), 1,
         "refused: the picture is 16385 pixels wide; the editor reads at most 16384\n"},
        {"higher than the editor reads", Promised(112, 16385, 1, PNG_GREY), 1,
         "refused: the picture is 16385 pixels high; the editor reads at most 16384\n"},
        // Past libpng's own default limit of a million, the size is still ours to name.
        {"2^31 - 1 wide", Promised(0x7FFFFFFF, 16, 1, PNG_GREY), 1,
         "refused: the picture is 2147483647 pixels wide; the editor reads at most 16384\n"},
        {"one row past 64 MiB decoded", Promised(4096, 4097, 1, PNG_GREY), 1,
         "refused: the picture is 4096 x 4097 pixels, 67125248 bytes decoded at 4 a pixel; sheet "
         "convert decodes at most 67108864 (64 MiB)\n"},
        {"at most wide, higher than the editor reads", Promised(16384, 16385), 1,
         "refused: the picture is 16385 pixels high; the editor reads at most 16384\n"},
        {"a BMP", MakeBmp(Sheet24()), 2,
         "cannot read: not a PNG file but a BMP; 'korridon-map sheet check' says whether the "
         "editor loads it\n"},
        {"text", B("P3 112 16\n"), 2, "cannot read: not a PNG file\n"},
        {"empty", {}, 2, "cannot read: not a PNG file\n"},
        {"broken checksum", badCrc, 2, "cannot read the PNG: IDAT: CRC error\n"},
        {"cut in the data", Cut(whole, whole.size() / 2), 2,
         "cannot read the PNG: the file ends before the picture does\n"},
        {"cut before IEND", Cut(whole, whole.size() - 12), 2,
         "cannot read the PNG: the file ends before its IEND chunk\n"},
        {"cut inside IEND", Cut(whole, whole.size() - 1), 2,
         "cannot read the PNG: the file ends before its IEND chunk\n"},
        {"broken checksum of IEND", badEnd, 2, "cannot read the PNG: IEND: CRC error\n"},
        // Refused before the 64 MiB such a picture would take are asked for.
        {"4096 x 4096 promised in a few bytes", Promised(4096, 4096), 2,
         "cannot read the PNG: the file is too short to hold a picture of its size\n"},
    };
}

class SheetConvertRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(SheetConvertRefused, SaysWhyAndWritesNothing) {
    const RefusedCase& c = GetParam();
    ScratchFolder folder;
    const std::string input = folder.Write("in.png", c.bytes);
    const std::string output = folder.Path("sprite.bmp");
    const ToolRun run = Convert(input, output);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "korridon-map: " + input + ": " + c.error);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(output));
}

INSTANTIATE_TEST_SUITE_P(Files, SheetConvertRefused, testing::ValuesIn(RefusedCases()), CASE_NAME);

// ---- sheet preview

// The labels as they should look, '#' lit, centred under the frame in the 12-pixel band.
constexpr const char* LABEL_P[] = {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."};
constexpr const char* LABEL_DOLLAR[] = {"..#..", ".####", "#.#..", ".###.",
                                        "..#.#", "####.", "..#.."};

void ExpectFrameAndLabel(const Decoded& d, int32_t nScale, int32_t kind, const char* const* label) {
    int nWrong = 0;
    for (uint32_t py = 0; py < d.height; ++py) {
        for (uint32_t px = 0; px < d.width; ++px) {
            const int32_t x = static_cast<int32_t>(px) / nScale;
            const int32_t y = static_cast<int32_t>(py) / nScale;
            const int32_t c = x - kind * 16;
            if (c < 0 || c >= 16) {
                continue;
            }
            Rgb want{0, 0, 0};
            if (y < 16) {
                want = TrueColour(x, y);
            } else if (c >= 5 && c < 10 && y >= 18 && y < 25 && label[y - 18][c - 5] == '#') {
                want = {255, 255, 255};
            }
            const uint8_t* p = &d.pixels[(size_t{py} * d.width + px) * 3];
            if (Rgb{p[0], p[1], p[2]} != want && ++nWrong <= 3) {
                ADD_FAILURE() << "kind " << kind << ", pixel (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_EQ(nWrong, 0);
}

TEST(SheetPreview, ShowsEachFrameWithItsCharacterUnderIt) {
    ScratchFolder folder;
    const std::string sheet = folder.Write("sprite.bmp", MakeBmp(Sheet24(120, 32)));
    const std::string output = folder.Path("preview.png");
    const ToolRun run = Preview(sheet, output, 3);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Decoded decoded;
    ASSERT_TRUE(DecodePng(ScratchFolder::Read(output), decoded));
    EXPECT_EQ(decoded.width, 112U * 3);
    EXPECT_EQ(decoded.height, 28U * 3);
    ExpectFrameAndLabel(decoded, 3, CELL_P, LABEL_P);
    ExpectFrameAndLabel(decoded, 3, CELL_DOLLAR, LABEL_DOLLAR);
}

TEST(SheetPreview, ASmallSheetIsShownAsDrawnARefusedOneNotAtAll) {
    ScratchFolder folder;
    const std::string small = folder.Write("small.bmp", MakeBmp(Sheet24(100, 16)));
    const std::string output = folder.Path("preview.png");
    ToolRun run = Preview(small, output, 1);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "korridon-map: " + small +
                           ": the picture is 100 pixels wide; the seven frames need 112: '$' is "
                           "drawn cut; previewing what the editor draws\n");
    Decoded decoded;
    ASSERT_TRUE(DecodePng(ScratchFolder::Read(output), decoded));
    // Column 99 is the sheet's last; 100 on is the black the strip starts from.
    const uint8_t* edge = &decoded.pixels[99 * 3];
    EXPECT_EQ((Rgb{edge[0], edge[1], edge[2]}), TrueColour(99, 0));
    EXPECT_EQ((Rgb{edge[3], edge[4], edge[5]}), (Rgb{0, 0, 0}));

    std::filesystem::remove(output);
    const std::string bad = folder.Write("bad.bmp", Bmp32(true));
    run = Preview(bad, output, 1);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("korridon-map: " + bad +
                                ": the editor refuses this sheet: pictures "
                                "with colour masks",
                            0),
              0U)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(output));
}

// ---- the command line

TEST(SheetCommandLine, RunsEachCommandAndRefusesWhatItCannotUse) {
    ScratchFolder folder;
    const std::string sheet = folder.Write("sprite.bmp", MakeBmp(Sheet24()));
    const std::string png = folder.Write("in.png", MakePng(Png(PNG_RGBA, 8)));
    const std::string preview = folder.Path("strip.png");
    const std::string bmp = folder.Path("out.bmp");

    EXPECT_EQ(RunTool({"sheet", "check", sheet, sheet}).out, Check({sheet, sheet}).out);
    ToolRun run = RunTool({"sheet", "preview", sheet, "--scale=2", "-o", preview});
    ASSERT_EQ(run.status, 0) << run.err;
    Decoded decoded;
    ASSERT_TRUE(DecodePng(ScratchFolder::Read(preview), decoded));
    EXPECT_EQ(decoded.width, 224U);
    run = RunTool({"sheet", "convert", "--output", bmp, png});
    ASSERT_EQ(run.status, 0) << run.err;
    CSpriteSheet loaded;
    EXPECT_EQ(loaded.Load(bmp.c_str()), 0);

    const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
        {{"sheet"}, "korridon-map sheet: no command given (try 'korridon-map sheet --help')\n"},
        {{"sheet", "check"},
         "korridon-map sheet check: no FILE given (try 'korridon-map sheet "
         "check --help')\n"},
        {{"sheet", "preview", sheet},
         "korridon-map sheet preview: no output given (-o OUT.png, or -o - for standard "
         "output) (try 'korridon-map sheet preview --help')\n"},
        {{"sheet", "preview", sheet, "-o", preview, "--scale", "17"},
         "korridon-map sheet preview: scale '17' is not a whole number from 1 to 16 (try "
         "'korridon-map sheet preview --help')\n"},
        {{"sheet", "convert", png, png, "-o", bmp},
         "korridon-map sheet convert: only one PNG, got '" + png +
             "' as well (try 'korridon-map sheet convert --help')\n"},
    };
    for (const auto& [args, error] : usage) {
        run = RunTool(args);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(run.err, error);
    }
}

}  // namespace
