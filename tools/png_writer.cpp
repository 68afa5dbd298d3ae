#include "png_writer.h"

// libpng's simplified interface: it reports failure as a result and a message instead of
// jumping out of our code, and needs no display or toolkit.
#include <png.h>

#include <cstring>

std::vector<uint8_t> ScaledRgb(const MapImage& image, int32_t nScale) {
    const size_t nScaled = static_cast<size_t>(nScale);
    const size_t nWidth = static_cast<size_t>(MAP_IMAGE_WIDTH);
    const size_t nHeight = static_cast<size_t>(MAP_IMAGE_HEIGHT);
    const size_t nRowBytes = nWidth * nScaled * 3;
    std::vector<uint8_t> rgb(nRowBytes * nHeight * nScaled);
    for (size_t y = 0; y < nHeight; ++y) {
        const uint8_t* src = image.data() + (nHeight - 1 - y) * nWidth * 3;
        uint8_t* dst = rgb.data() + y * nScaled * nRowBytes;
        uint8_t* out = dst;
        for (size_t x = 0; x < nWidth; ++x, src += 3) {
            for (size_t k = 0; k < nScaled; ++k) {
                *out++ = src[2];
                *out++ = src[1];
                *out++ = src[0];
            }
        }
        for (size_t k = 1; k < nScaled; ++k) {
            std::memcpy(dst + k * nRowBytes, dst, nRowBytes);
        }
    }
    return rgb;
}

bool EncodeFieldPng(const MapImage& image, int32_t nScale, std::vector<uint8_t>& png,
                    std::string& error) {
    png.clear();
    if (nScale < MIN_SCALE || nScale > MAX_SCALE) {
        error = "scale out of range";
        return false;
    }
    const std::vector<uint8_t> rgb = ScaledRgb(image, nScale);
    png_image info{};
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(MAP_IMAGE_WIDTH * nScale);
    info.height = static_cast<png_uint_32>(MAP_IMAGE_HEIGHT * nScale);
    info.format = PNG_FORMAT_RGB;
    // libpng's fast setting (one filter, quicker deflate) writes the field in a fraction of the
    // default's time, for a file a little larger: pictures of cells on a grid compress well
    // either way.
    info.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t nSize = PNG_IMAGE_PNG_SIZE_MAX(info);
    png.resize(nSize);
    if (png_image_write_to_memory(&info, png.data(), &nSize, 0, rgb.data(), 0, nullptr) == 0) {
        error = info.message;
        png_image_free(&info);
        png.clear();
        return false;
    }
    png.resize(nSize);
    return true;
}
