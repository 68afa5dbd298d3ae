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

enum class PngRead : uint8_t {
    OK,
    NOT_PNG,    // the file does not start with the PNG signature
    BROKEN,     // libpng refused the data; the reason is in error
    TOO_LARGE,  // a side exceeds nMaxSide; nWidth and nHeight are set
    NO_MEMORY,
    READ_ERROR,  // the stream failed; error says why
};

// Reads the stream, nFileBytes long, from its start: palette, grey, grey with alpha, RGB and RGBA
// pictures of any bit depth, interlaced or not. Samples are taken as stored: 16-bit ones are
// rounded to 8 bits, fewer bits are spread over 0 to 255, and gamma or colour profiles are not
// applied. A file too short for the size its header gives is BROKEN before any memory is taken for
// it.
PngRead ReadPng(std::FILE* stream, uint64_t nFileBytes, uint32_t nMaxSide, RgbaPicture& picture,
                std::string& error);
