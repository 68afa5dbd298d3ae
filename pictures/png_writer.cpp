#include "png_writer.h"

// libpng's simplified interface: it reports failure as a result and a message instead of
// jumping out of our code, and needs no display or toolkit.
#include <png.h>

#include <array>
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

namespace {

// The field as palette indices, top row first, with its colours as RGB triples; false when it has
// more colours than a palette holds. A field is drawn from a sheet of few colours: one byte a
// pixel gives the deflate a third of the bytes of RGB, which is most of what encoding costs.
bool IndexedField(const MapImage& image, std::vector<uint8_t>& indices,
                  std::vector<uint8_t>& colours) {
    constexpr size_t MAX_COLOURS = 256;
    // Open addressing, four times the palette's room, so that a probe ends soon.
    constexpr uint32_t SLOTS = 1024;
    constexpr uint32_t EMPTY = 0xFFFFFFFF;
    std::array<uint32_t, SLOTS> keys{};
    keys.fill(EMPTY);
    std::array<uint8_t, SLOTS> slotIndex{};
    const size_t nWidth = static_cast<size_t>(MAP_IMAGE_WIDTH);
    const size_t nHeight = static_cast<size_t>(MAP_IMAGE_HEIGHT);
    indices.resize(nWidth * nHeight);
    colours.clear();
    uint32_t lastKey = EMPTY;
    uint8_t lastIndex = 0;
    uint8_t* out = indices.data();
    for (size_t y = 0; y < nHeight; ++y) {
        const uint8_t* src = image.data() + (nHeight - 1 - y) * nWidth * 3;
        for (size_t x = 0; x < nWidth; ++x, src += 3) {
            // Two loads into registers: a key built in memory from narrower stores stalls the
            // load that reads it back, a pixel at a time.
            uint16_t low = 0;
            std::memcpy(&low, src, 2);
            const uint32_t key = uint32_t{low} | uint32_t{src[2]} << 16;
            if (key != lastKey) {  // runs of one colour are the rule within a cell
                uint32_t slot = (key * 2654435761U) >> 22;
                while (keys[slot] != EMPTY && keys[slot] != key) {
                    slot = (slot + 1) & (SLOTS - 1);
                }
                if (keys[slot] == EMPTY) {
                    if (colours.size() == MAX_COLOURS * 3) {
                        return false;
                    }
                    keys[slot] = key;
                    slotIndex[slot] = static_cast<uint8_t>(colours.size() / 3);
                    colours.insert(colours.end(), {src[2], src[1], src[0]});
                }
                lastKey = key;
                lastIndex = slotIndex[slot];
            }
            *out++ = lastIndex;
        }
    }
    return true;
}

// Each index enlarged to a square of nScale pixels.
std::vector<uint8_t> ScaledIndices(const std::vector<uint8_t>& indices, int32_t nScale) {
    const size_t nScaled = static_cast<size_t>(nScale);
    const size_t nWidth = static_cast<size_t>(MAP_IMAGE_WIDTH);
    const size_t nRowBytes = nWidth * nScaled;
    std::vector<uint8_t> scaled(indices.size() * nScaled * nScaled);
    for (size_t y = 0; y < static_cast<size_t>(MAP_IMAGE_HEIGHT); ++y) {
        uint8_t* dst = scaled.data() + y * nScaled * nRowBytes;
        for (size_t x = 0; x < nWidth; ++x) {
            std::memset(dst + x * nScaled, indices[y * nWidth + x], nScaled);
        }
        for (size_t k = 1; k < nScaled; ++k) {
            std::memcpy(dst + k * nRowBytes, dst, nRowBytes);
        }
    }
    return scaled;
}

}  // namespace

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
    // libpng's fast setting (no filter, a quicker deflate) writes the field in a fraction of the
    // default's time, for a file a little larger: pictures of cells on a grid compress well
    // either way.
    info.flags = PNG_IMAGE_FLAG_FAST;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> colours;
    std::vector<uint8_t> rgb;
    const uint8_t* pixels = nullptr;
    png_int_32 nStride = 0;
    const void* pColourMap = nullptr;
    if (IndexedField(image, indices, colours)) {
        info.format = PNG_FORMAT_RGB_COLORMAP;
        info.colormap_entries = static_cast<png_uint_32>(colours.size() / 3);
        pColourMap = colours.data();
        if (nScale > 1) {
            indices = ScaledIndices(indices, nScale);
        }
        pixels = indices.data();
    } else if (nScale > 1) {
        rgb = ScaledRgb(image, nScale);
        pixels = rgb.data();
        info.format = PNG_FORMAT_RGB;
    } else {
        // libpng reads the image as it is: blue, green, red, bottom row first (a negative row
        // stride).
        pixels = image.data();
        nStride = -MAP_IMAGE_WIDTH * 3;
        info.format = PNG_FORMAT_BGR;
    }
    png_alloc_size_t nSize = PNG_IMAGE_PNG_SIZE_MAX(info);
    // Room for the worst case, left uninitialised: the encoder touches only what it writes.
    const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[nSize]);
    if (!buffer) {
        error = "out of memory";
        return false;
    }
    if (png_image_write_to_memory(&info, buffer.get(), &nSize, 0, pixels, nStride, pColourMap) ==
        0) {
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
