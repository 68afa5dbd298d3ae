// The PNG reader at its bound on each side; its reading of the file's end (the chunks after the
// picture are checked too, so a broken or missing end is no picture); a palette's transparency.

#include <gtest/gtest.h>

#include <tuple>

#include "png_builder.h"
#include "png_reader.h"
#include "tool_test_support.h"

namespace {

constexpr uint32_t MAX_SIDE = 20;

Bytes GreyPng(uint32_t width, uint32_t height) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colourType = PNG_GREY;
    spec.samples.assign(size_t{width} * height, 0x80);
    return MakePng(spec);
}

PngRead Read(const Bytes& png, RgbaPicture& picture, std::string& error) {
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(png.data()), png.size(), "rb");
    if (stream == nullptr) {
        ADD_FAILURE() << "fmemopen";
        return PngRead::READ_ERROR;
    }
    const PngRead read = ReadPng(stream, png.size(), PngLimits{MAX_SIDE}, picture, error);
    std::fclose(stream);
    return read;
}

TEST(PngReaderEdges, EachSideUpToTheBoundAndNotOnePast) {
    struct Case {
        uint32_t width, height;
        PngRead result;
    };
    for (const Case& c : std::vector<Case>{{MAX_SIDE, MAX_SIDE, PngRead::OK},
                                           {MAX_SIDE + 1, 1, PngRead::TOO_LARGE},
                                           {1, MAX_SIDE + 1, PngRead::TOO_LARGE}}) {
        RgbaPicture picture;
        std::string error;
        EXPECT_EQ(Read(GreyPng(c.width, c.height), picture, error), c.result)
            << c.width << " x " << c.height << ": " << error;
        EXPECT_EQ(picture.nWidth, c.width);
        EXPECT_EQ(picture.nHeight, c.height);
        EXPECT_EQ(picture.rgba.size(),
                  c.result == PngRead::OK ? size_t{c.width} * c.height * 4 : 0);
    }
}

// The decoded bound holds to the pixel: a picture of exactly that many is read, one row more is
// not.
TEST(PngReaderEdges, TheDecodedSizeUpToTheBoundAndNotOnePast) {
    const PngLimits limits{MAX_SIDE, uint64_t{10} * 12 * 4};
    for (const auto& [width, height, result] :
         {std::tuple{10u, 12u, PngRead::OK}, std::tuple{12u, 10u, PngRead::OK},
          std::tuple{10u, 13u, PngRead::TOO_LARGE}, std::tuple{11u, 11u, PngRead::TOO_LARGE}}) {
        const Bytes png = GreyPng(width, height);
        std::FILE* stream = fmemopen(const_cast<uint8_t*>(png.data()), png.size(), "rb");
        ASSERT_NE(stream, nullptr);
        RgbaPicture picture;
        std::string error;
        EXPECT_EQ(ReadPng(stream, png.size(), limits, picture, error), result)
            << width << " x " << height << ": " << error;
        std::fclose(stream);
    }
}

TEST(PngReaderEdges, TheFileIsReadToItsEnd) {
    const Bytes whole = GreyPng(4, 4);
    ASSERT_GT(whole.size(), 12u);
    Bytes badEnd = whole;
    badEnd[whole.size() - 1] ^= 1;  // IEND's checksum
    Bytes noEnd = whole;
    noEnd.resize(noEnd.size() - 12);  // IEND gone
    RgbaPicture picture;
    std::string error;
    ASSERT_EQ(Read(whole, picture, error), PngRead::OK) << error;
    EXPECT_EQ(Read(badEnd, picture, error), PngRead::BROKEN);
    EXPECT_EQ(error, "IEND: CRC error");
    EXPECT_EQ(Read(noEnd, picture, error), PngRead::BROKEN);
    EXPECT_EQ(error, "the file ends before its IEND chunk");
    EXPECT_TRUE(picture.rgba.empty());
}

// tRNS gives a palette picture its alpha: one channel of it, not a second one added.
TEST(PngReaderEdges, APalettesTransparencyIsItsAlpha) {
    PngSpec spec;
    spec.width = 3;
    spec.height = 1;
    spec.colourType = PNG_PALETTE;
    spec.palette = {255, 0, 0, 0, 0, 255, 10, 20, 30};
    spec.transparency = {0x80, 0x00};  // the third entry is opaque
    spec.samples = {0, 1, 2};
    RgbaPicture picture;
    std::string error;
    ASSERT_EQ(Read(MakePng(spec), picture, error), PngRead::OK) << error;
    EXPECT_EQ(picture.rgba,
              std::vector<uint8_t>({255, 0, 0, 0x80, 0, 0, 255, 0x00, 10, 20, 30, 0xFF}));
}

}  // namespace
