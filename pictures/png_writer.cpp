#include "png_writer.h"

// libpng's simplified interface: it reports failure as a result and a message instead of
// jumping out of our code, and needs no display or toolkit.
#include <png.h>

#include <cstring>
#include <memory>
#include <new>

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
    png_image info{};
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(MAP_IMAGE_WIDTH * nScale);
    info.height = static_cast<png_uint_32>(MAP_IMAGE_HEIGHT * nScale);
    // libpng's fast setting (one filter, quicker deflate) writes the field in a fraction of the
    // default's time, for a file a little larger: pictures of cells on a grid compress well
    // either way.
    info.flags = PNG_IMAGE_FLAG_FAST;
    // At scale 1 libpng reads the image as it is: blue, green, red, bottom row first (a negative
    // row stride); larger scales go through a scaled copy.
    std::vector<uint8_t> rgb;
    const uint8_t* pixels = image.data();
    png_int_32 nStride = -MAP_IMAGE_WIDTH * 3;
    info.format = PNG_FORMAT_BGR;
    if (nScale > 1) {
        rgb = ScaledRgb(image, nScale);
        pixels = rgb.data();
        nStride = 0;
        info.format = PNG_FORMAT_RGB;
    }
    png_alloc_size_t nSize = PNG_IMAGE_PNG_SIZE_MAX(info);
    // Room for the worst case, left uninitialised: the encoder touches only what it writes.
    const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[nSize]);
    if (!buffer) {
        error = "out of memory";
        return false;
    }
    if (png_image_write_to_memory(&info, buffer.get(), &nSize, 0, pixels, nStride, nullptr) == 0) {
        error = info.message;
        png_image_free(&info);
        return false;
    }
    png.assign(buffer.get(), buffer.get() + nSize);
    return true;
}

bool EncodeRgbPng(uint32_t nWidth, uint32_t nHeight, const std::vector<uint8_t>& rgb,
                  std::vector<uint8_t>& png, std::string& error) {
    png.clear();
    if (rgb.size() != size_t{nWidth} * nHeight * 3) {
        error = "picture size does not match its pixels";
        return false;
    }
    png_image info{};
    info.version = PNG_IMAGE_VERSION;
    info.width = nWidth;
    info.height = nHeight;
    info.format = PNG_FORMAT_RGB;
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
