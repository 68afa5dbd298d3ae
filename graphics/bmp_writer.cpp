/*
 * Turns a top-down RGB picture into a complete 24-bit BMP in memory, headers first, then the pixel
 * rows.
 */
#include "bmp_writer.h"

namespace {

constexpr uint32_t HEADERS_BYTES = 14 + 40;
constexpr uint32_t PIXELS_PER_METRE = 2835;  // 72 dots an inch, what painting programs write

// Stores the low bytes of value, lowest first on any machine, and advances out, so the order of
// calls is the header's layout.
void Put(uint8_t*& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        *out++ = static_cast<uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::vector<uint8_t> EncodeBmp24(uint32_t nWidth, uint32_t nHeight, const uint8_t* rgb) {
    const size_t rowBytes = size_t{nWidth} * 3;
    // Rounds up to a multiple of 4: width 5 gives 15 bytes, stride 16. The buffer's zero fill
    // supplies the padding.
    const size_t stride = (rowBytes + 3) / 4 * 4;
    const size_t dataBytes = stride * nHeight;
    std::vector<uint8_t> bmp(HEADERS_BYTES + dataBytes, 0);
    uint8_t* out = bmp.data();
    Put(out, 0x4D42, 2);  // "BM"
    Put(out, static_cast<uint32_t>(bmp.size()), 4);
    Put(out, 0, 4);
    Put(out, HEADERS_BYTES, 4);
    Put(out, 40, 4);
    Put(out, nWidth, 4);
    Put(out, nHeight, 4);
    Put(out, 1, 2);   // planes
    Put(out, 24, 2);  // bits a pixel
    Put(out, 0, 4);   // BI_RGB
    Put(out, static_cast<uint32_t>(dataBytes), 4);
    Put(out, PIXELS_PER_METRE, 4);
    Put(out, PIXELS_PER_METRE, 4);
    Put(out, 0, 4);  // colours used
    Put(out, 0, 4);  // colours important
    // The headers have moved out to the pixel data. A positive height means bottom row first, so
    // input rows are taken from the last.
    for (size_t i = 0; i < nHeight; ++i) {
        const uint8_t* in = rgb + (nHeight - 1 - i) * rowBytes;
        uint8_t* row = out + i * stride;
        for (size_t x = 0; x < nWidth; ++x, in += 3, row += 3) {
            row[0] = in[2];
            row[1] = in[1];
            row[2] = in[0];
        }
    }
    return bmp;
}
