#pragma once
// The editor's 24-bit bottom-up BGR images as the window's 32-bit 0xFFRRGGBB pixels, converted by
// the widest vector unit the processor has, chosen once at run time.

#include <cstddef>
#include <cstdint>
#include <span>

// One row of width pixels: blue, green, red bytes from pSrc into words from pDst on. Reads exactly
// the row's 3 × width bytes; pDst need only be aligned to a word.
using BgrRowConverter = void (*)(const uint8_t* pSrc, uint32_t* pDst, int32_t width);

struct PixelConverter {
    const char* name;     // the instruction set it needs: "avx512vbmi", "avx2", …, "scalar"
    bool (*Supported)();  // whether this processor runs it
    BgrRowConverter ConvertRow;
};

// Every converter the dispatcher can pick, best first; the last, plain C++, runs anywhere.
std::span<const PixelConverter> PixelConverters();
// The first of them this processor runs, looked up once.
const PixelConverter& BestPixelConverter();

// Writes the rows of a 24-bit bottom-up BGR image as 0xFFRRGGBB words from pOut on, top row
// first, nStride bytes apart, with convert (by default the best converter); pOut need only be
// aligned to a word.
void ConvertBottomUpBgr(int32_t width, int32_t height, const uint8_t* pBits, uint8_t* pOut,
                        ptrdiff_t nStride, BgrRowConverter convert);
void ConvertBottomUpBgr(int32_t width, int32_t height, const uint8_t* pBits, uint8_t* pOut,
                        ptrdiff_t nStride);
