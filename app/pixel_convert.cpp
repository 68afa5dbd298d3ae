#include "pixel_convert.h"

#include <algorithm>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// One row of blue, green, red bytes into 0xFFRRGGBB words.
void CopyBgrRow(const uint8_t* pSrc, uint32_t* pDst, int32_t width) {
    for (int32_t x = 0; x < width; ++x, pSrc += 3) {
        pDst[x] = 0xFF000000u | uint32_t{pSrc[2]} << 16 | uint32_t{pSrc[1]} << 8 | pSrc[0];
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same four pixels at a time: one byte shuffle spreads twelve bytes over four words. Every
// paint converts both images whole; this keeps the conversion near a third of a paint.
__attribute__((target("ssse3"), always_inline)) inline void CopyBgrRowShuffled(const uint8_t* pSrc,
                                                                               uint32_t* pDst,
                                                                               int32_t width) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // Up to three pixels one by one, so that every store is aligned and none splits a line.
    const auto nAhead =
        static_cast<int32_t>((16 - (reinterpret_cast<uintptr_t>(pDst) & 15)) & 15) / 4;
    int32_t x = std::min(nAhead, width);
    CopyBgrRow(pSrc, pDst, x);
    pSrc += static_cast<ptrdiff_t>(x) * 3;
    // Sixteen pixels from three loads that read exactly their 48 bytes, the middle pixels
    // joined across the loads.
    for (; x + 16 <= width; x += 16, pSrc += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + 32));
        auto* pOut = reinterpret_cast<__m128i*>(pDst + x);
        _mm_store_si128(pOut, _mm_or_si128(_mm_shuffle_epi8(a, spread), opaque));
        _mm_store_si128(pOut + 1,
                        _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread), opaque));
        _mm_store_si128(pOut + 2,
                        _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread), opaque));
        _mm_store_si128(pOut + 3,
                        _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(c, 4), spread), opaque));
    }
    // Each load reads sixteen bytes for twelve; stop while they all lie within the row.
    for (; x + 6 <= width; x += 4, pSrc += 12) {
        const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc));
        _mm_store_si128(reinterpret_cast<__m128i*>(pDst + x),
                        _mm_or_si128(_mm_shuffle_epi8(bgr, spread), opaque));
    }
    CopyBgrRow(pSrc, pDst + x, width - x);
}

// The shuffle loop twice: in SSE's own encoding, and in AVX's (VEX) for processors that have
// it. Legacy SSE instructions run several times slower while the upper halves of the AVX
// registers hold data, which code elsewhere in the process (a library's, the C library's) may
// leave behind; the VEX forms do not depend on those halves.
__attribute__((target("ssse3"))) void CopyBgrRowSsse3(const uint8_t* pSrc, uint32_t* pDst,
                                                      int32_t width) {
    CopyBgrRowShuffled(pSrc, pDst, width);
}
__attribute__((target("avx"))) void CopyBgrRowAvx(const uint8_t* pSrc, uint32_t* pDst,
                                                  int32_t width) {
    CopyBgrRowShuffled(pSrc, pDst, width);
}

// Eight pixels in AVX2: a 32-byte load is spread over the two 128-bit lanes, twelve bytes each,
// for the same byte shuffle in both. Reads 32 bytes from pSrc for its 24.
__attribute__((target("avx2"), always_inline)) inline void StoreEightAvx2(const uint8_t* pSrc,
                                                                          uint32_t* pDst) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i bgr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pSrc));
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(pDst),
        _mm256_or_si256(_mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(bgr, lanes), spread),
                        opaque));
}

// Thirty-two pixels a turn while every load lies within the row, then eight, then the 128-bit
// loop and single pixels for the last few.
__attribute__((target("avx2"))) void CopyBgrRowAvx2(const uint8_t* pSrc, uint32_t* pDst,
                                                    int32_t width) {
    // Single pixels up to a 32-byte boundary of the output, so that no store splits a line.
    const auto nAhead =
        static_cast<int32_t>((32 - (reinterpret_cast<uintptr_t>(pDst) & 31)) & 31) / 4;
    int32_t x = std::min(nAhead, width);
    CopyBgrRow(pSrc, pDst, x);
    pSrc += static_cast<ptrdiff_t>(x) * 3;
    // The last load of a turn ends 104 bytes on, within 35 pixels.
    for (; x + 35 <= width; x += 32, pSrc += 96) {
        StoreEightAvx2(pSrc, pDst + x);
        StoreEightAvx2(pSrc + 24, pDst + x + 8);
        StoreEightAvx2(pSrc + 48, pDst + x + 16);
        StoreEightAvx2(pSrc + 72, pDst + x + 24);
    }
    for (; x + 11 <= width; x += 8, pSrc += 24) {
        StoreEightAvx2(pSrc, pDst + x);
    }
    CopyBgrRowShuffled(pSrc, pDst + x, width - x);
}

// From 1 to 16 pixels in AVX-512 with VBMI: one byte permutation across the whole register
// spreads 48 bytes over sixteen words. The masked load and store touch only the n pixels' bytes.
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline void
StoreSomeAvx512Vbmi(const uint8_t* pSrc, uint32_t* pDst, int32_t n) {
    alignas(64) static constexpr uint8_t SPREAD[64] = {
        0,  1,  2,  0,  3,  4,  5,  0,  6,  7,  8,  0,  9,  10, 11, 0,  12, 13, 14, 0,  15, 16,
        17, 0,  18, 19, 20, 0,  21, 22, 23, 0,  24, 25, 26, 0,  27, 28, 29, 0,  30, 31, 32, 0,
        33, 34, 35, 0,  36, 37, 38, 0,  39, 40, 41, 0,  42, 43, 44, 0,  45, 46, 47, 0};
    const __m512i spread = _mm512_load_si512(SPREAD);
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512i bgr = _mm512_maskz_loadu_epi8((__mmask64{1} << (3 * n)) - 1, pSrc);
    // Each word's top byte stays the 0xFF of opaque; the other three come from the permutation.
    const __m512i words =
        _mm512_mask_permutexvar_epi8(opaque, __mmask64{0x7777777777777777}, spread, bgr);
    _mm512_mask_storeu_epi32(pDst, static_cast<__mmask16>((uint32_t{1} << n) - 1), words);
}

// Sixteen pixels a step, the first few up to a 64-byte boundary of the output and the last few
// with shorter masks, so that no pixel is left to plain code and no load leaves the row.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void CopyBgrRowAvx512Vbmi(
    const uint8_t* pSrc, uint32_t* pDst, int32_t width) {
    const auto nAhead =
        static_cast<int32_t>((64 - (reinterpret_cast<uintptr_t>(pDst) & 63)) & 63) / 4;
    int32_t x = std::min(nAhead, width);
    if (x > 0) {
        StoreSomeAvx512Vbmi(pSrc, pDst, x);
        pSrc += static_cast<ptrdiff_t>(x) * 3;
    }
    for (; x + 16 <= width; x += 16, pSrc += 48) {
        StoreSomeAvx512Vbmi(pSrc, pDst + x, 16);
    }
    if (x < width) {
        StoreSomeAvx512Vbmi(pSrc, pDst + x, width - x);
    }
}

bool Always() {
    return true;
}

// The processor's features are only known once __builtin_cpu_init has run.
bool HasAvx512Vbmi() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
           __builtin_cpu_supports("avx512vbmi") != 0;
}
bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
bool HasAvx() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}
bool HasSsse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}

constexpr PixelConverter CONVERTERS[] = {
    {"avx512vbmi", &HasAvx512Vbmi, &CopyBgrRowAvx512Vbmi},
    {"avx2", &HasAvx2, &CopyBgrRowAvx2},
    {"avx", &HasAvx, &CopyBgrRowAvx},
    {"ssse3", &HasSsse3, &CopyBgrRowSsse3},
    {"scalar", &Always, &CopyBgrRow},
};
#else
bool Always() {
    return true;
}

constexpr PixelConverter CONVERTERS[] = {{"scalar", &Always, &CopyBgrRow}};
#endif

}  // namespace

std::span<const PixelConverter> PixelConverters() {
    return CONVERTERS;
}

const PixelConverter& BestPixelConverter() {
    static const PixelConverter& best =
        *std::find_if(std::begin(CONVERTERS), std::end(CONVERTERS),
                      [](const PixelConverter& converter) { return converter.Supported(); });
    return best;
}

void ConvertBottomUpBgr(int32_t width, int32_t height, const uint8_t* pBits, uint8_t* pOut,
                        ptrdiff_t nStride, BgrRowConverter convert) {
    const size_t nRowBytes = static_cast<size_t>(width) * 3;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* pSrc = pBits + static_cast<size_t>(height - 1 - y) * nRowBytes;
        convert(pSrc, reinterpret_cast<uint32_t*>(pOut + y * nStride), width);
    }
}

void ConvertBottomUpBgr(int32_t width, int32_t height, const uint8_t* pBits, uint8_t* pOut,
                        ptrdiff_t nStride) {
    ConvertBottomUpBgr(width, height, pBits, pOut, nStride, BestPixelConverter().ConvertRow);
}
