#pragma once
// Any PNG picture read as 8-bit red, green, blue and alpha, top row first.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct RgbaPicture {
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    std::vector<uint8_t> rgba;  // nWidth × nHeight × 4 bytes, no filler
};

// The most a picture may take decoded as 8-bit RGBA: 64 MiB, 4096 × 4096 pixels or a 16384-wide
// strip 1024 high, where a sheet is 112 × 16. A PNG's few bytes may promise any size, so this,
// and not the file's size, bounds what reading it takes.
constexpr uint64_t PNG_MAX_DECODED_BYTES = uint64_t{64} << 20;

struct PngLimits {
    uint32_t nMaxSide = 0;
    uint64_t nMaxDecodedBytes = PNG_MAX_DECODED_BYTES;  // width × height × 4
};

enum class PngRead : uint8_t {
    OK,
    NOT_PNG,    // the file does not start with the PNG signature
    BROKEN,     // libpng refused the data; the reason is in error
    TOO_LARGE,  // a side or the decoded size exceeds its limit; nWidth and nHeight are set
    NO_MEMORY,
    READ_ERROR,  // the stream failed; error says why
};

// Reads the stream, nFileBytes long, from its start: palette, grey, grey with alpha, RGB and RGBA
// pictures of any bit depth, interlaced or not. Samples are taken as stored: 16-bit ones are
// rounded to 8 bits, fewer bits are spread over 0 to 255, and gamma or colour profiles are not
// applied. Both limits are checked, and a file too short for the size its header gives is BROKEN,
// before any memory is taken for the picture. Ancillary chunks other than tRNS are skipped
// unread, by seeking past them, so their size costs neither time nor memory (their checksums go
// unchecked); a stream that cannot seek, a pipe, is read through them in blocks and discarded, the
// only way there, so its time grows with them and its memory does not. Reading ends with the
// IEND chunk: a file that ends before it is BROKEN, and whatever follows it is not read.
PngRead ReadPng(std::FILE* stream, uint64_t nFileBytes, const PngLimits& limits,
                RgbaPicture& picture, std::string& error);
