#pragma once
// Pictures in the korridon-map tests: a sprite sheet made in code, and PNGs decoded with libpng,
// the library that wrote them.

#include <png.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "compose.h"
#include "tool_test_support.h"

// The test sheet's colour at sheet pixel (x, y), top-left origin, as red, green, blue. One pixel
// of each 2 x 2 square is one off in red and in green, so that the squares' sums leave every
// remainder by 4 among the three channels and the inset's rounding shows.
inline std::array<int, 3> SheetRgb(int32_t x, int32_t y) {
    return {255 - x - ((x | y) % 2 == 0 ? 1 : 0), y * 15 + (x % 2) * (y % 2), x * 2 + 10};
}

// A 24-bit bottom-up BMP of the seven 16 × 16 frames, every pixel's colour set by its place.
inline Bytes SpriteSheetBmp() {
    const int32_t width = TOOL_IMAGE_WIDTH;
    const int32_t height = TOOL_IMAGE_HEIGHT;
    const uint32_t rowBytes = static_cast<uint32_t>(width * 3);  // 336, no filler
    const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(height);
    Bytes out;
    auto put = [&](uint32_t value, int n) {
        for (int i = 0; i < n; ++i) {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    put(0x4D42, 2);
    put(54 + dataBytes, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(dataBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int32_t y = height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < width; ++x) {
            const std::array<int, 3> rgb = SheetRgb(x, y);
            out.push_back(static_cast<uint8_t>(rgb[2]));
            out.push_back(static_cast<uint8_t>(rgb[1]));
            out.push_back(static_cast<uint8_t>(rgb[0]));
        }
    }
    return out;
}

struct Decoded {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // in the format asked for; top row first
};

// png: any contiguous bytes, a std::string or a Bytes. format: libpng's PNG_FORMAT_*.
template <class Buffer>
bool DecodePng(const Buffer& png, Decoded& decoded, uint32_t format = PNG_FORMAT_RGB) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
        return false;
    }
    image.format = format;
    decoded.width = image.width;
    decoded.height = image.height;
    decoded.pixels.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr) != 0;
}
