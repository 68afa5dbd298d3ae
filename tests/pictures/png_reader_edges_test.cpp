// The PNG reader at its bound on each side; its reading of the file's end (the chunks after the
// picture are checked too, so a broken or missing end is no picture); a palette's transparency;
// chunks it does not need passed over unread, whatever their size.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <tuple>

#include "png_builder.h"
#include "png_reader.h"
#include "scratch_folder.h"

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

// A chunk type with a byte that is no letter is no chunk, even where its case bits would make it
// an ancillary one the reader passes over: libpng refuses it.
TEST(PngReaderEdges, AChunkTypeOfOtherThanLettersIsBroken) {
    const Bytes whole = GreyPng(4, 4);
    const size_t nHead = 8 + 25;  // the signature and IHDR
    for (const char* type : {"a@bc", "a[bc", "a`bc", "a{bc", "1abc"}) {
        Bytes png(whole.begin(), whole.begin() + nHead);
        PutChunk(png, type, {1, 2, 3});
        png.insert(png.end(), whole.begin() + nHead, whole.end());
        RgbaPicture picture;
        std::string error;
        EXPECT_EQ(Read(png, picture, error), PngRead::BROKEN) << type;
        EXPECT_NE(error.find(": invalid chunk type"), std::string::npos) << type << ": " << error;
    }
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

// A stream over a file that counts the bytes read through it, and that can be made unable to
// seek, as a pipe is.
struct CountedFile {
    int fd = -1;
    bool bSeekable = true;
    uint64_t nRead = 0;
};

std::FILE* OpenCounted(CountedFile& file) {
    cookie_io_functions_t io{};
    io.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
        auto& counted = *static_cast<CountedFile*>(cookie);
        const ssize_t n = read(counted.fd, buffer, size);
        counted.nRead += n > 0 ? static_cast<uint64_t>(n) : 0;
        return n;
    };
    io.seek = [](void* cookie, off64_t* position, int whence) -> int {
        auto& counted = *static_cast<CountedFile*>(cookie);
        if (!counted.bSeekable) {
            errno = ESPIPE;
            return -1;
        }
        const off_t at = lseek(counted.fd, *position, whence);
        *position = at;
        return at < 0 ? -1 : 0;
    };
    return fopencookie(&file, "rb", io);
}

// A picture with a text chunk of nTextBytes before its data and a private one after it, written as
// a sparse file: the chunks' contents are holes, so a chunk of a gigabyte takes no room.
std::string WriteWithTextChunks(const ScratchFolder& folder, const Bytes& png,
                                uint64_t nTextBytes) {
    const size_t nHead = 8 + 25;          // the signature and IHDR
    const size_t nEnd = png.size() - 12;  // where IEND starts
    auto chunkHeader = [&](const char* type) {
        Bytes header;
        PutBig32(header, static_cast<uint32_t>(nTextBytes));
        header.insert(header.end(), type, type + 4);
        return header;
    };
    const std::string path = folder.Path("text-" + std::to_string(nTextBytes) + ".png");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    auto put = [fd](const uint8_t* data, size_t n) {
        EXPECT_EQ(write(fd, data, n), static_cast<ssize_t>(n));
    };
    auto putText = [&](const char* type) {
        const Bytes header = chunkHeader(type);
        put(header.data(), header.size());
        EXPECT_GE(lseek(fd, static_cast<off_t>(nTextBytes + 4), SEEK_CUR), 0);  // text, CRC
    };
    put(png.data(), nHead);
    putText("tEXt");
    put(png.data() + nHead, nEnd - nHead);  // IDAT
    putText("aAZz");                        // a private one, its letters at the ends of both ranges
    put(png.data() + nEnd, png.size() - nEnd);  // IEND
    close(fd);
    return path;
}

// A chunk the picture does not need is seeked past, never read: the bytes read are the same
// for a chunk of 16 MiB and of 1 GiB, and the picture is the one without them. Through a stream
// that cannot seek, reading through is the only way, and the picture is still the same.
TEST(PngReaderEdges, ChunksItDoesNotNeedArePassedOverUnread) {
    ScratchFolder folder;
    const Bytes png = GreyPng(4, 4);
    RgbaPicture plain;
    std::string error;
    ASSERT_EQ(Read(png, plain, error), PngRead::OK) << error;
    auto read = [&](uint64_t nTextBytes, bool bSeekable) {
        const std::string path = WriteWithTextChunks(folder, png, nTextBytes);
        CountedFile file;
        file.fd = open(path.c_str(), O_RDONLY);
        file.bSeekable = bSeekable;
        std::FILE* stream = OpenCounted(file);
        EXPECT_NE(stream, nullptr);
        RgbaPicture picture;
        std::string why;
        EXPECT_EQ(
            ReadPng(stream, png.size() + 2 * (nTextBytes + 12), PngLimits{MAX_SIDE}, picture, why),
            PngRead::OK)
            << nTextBytes << ": " << why;
        EXPECT_EQ(picture.rgba, plain.rgba) << nTextBytes;
        std::fclose(stream);
        close(file.fd);
        std::filesystem::remove(path);
        return file.nRead;
    };
    const uint64_t nSmall = read(uint64_t{16} << 20, true);
    const uint64_t nLarge = read(uint64_t{1} << 30, true);
    EXPECT_EQ(nSmall, nLarge);
    // The header, the picture's chunks and the two chunk headers, read in the stream's blocks.
    EXPECT_LT(nLarge, uint64_t{64} << 10);
    EXPECT_GE(read(uint64_t{16} << 20, false), uint64_t{32} << 20);
}

}  // namespace
