// Reads any bytes as a PNG picture; a picture that reads is written as the tool's BMP, which the
// editor's loader must then load at the same size.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "png_reader.h"
#include "sprite_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;  // fmemopen refuses an empty buffer; an empty file is a unit test case
    }
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (stream == nullptr) {
        return 0;
    }
    // A small decoded size keeps every run quick; below the side limit, so that both rules are
    // met. The tool's own limits are unit tested.
    constexpr PngLimits LIMITS = {4096, uint64_t{1} << 20};
    RgbaPicture picture;
    std::string error;
    const PngRead read = ReadPng(stream, size, LIMITS, picture, error);
    std::fclose(stream);
    if (read != PngRead::OK) {
        if (!picture.rgba.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    const size_t pixels = size_t{picture.nWidth} * picture.nHeight;
    if (picture.rgba.size() != pixels * 4) {
        __builtin_trap();
    }
    if (pixels == 0) {
        return 0;
    }
    std::vector<uint8_t> rgb(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
        rgb[i * 3] = picture.rgba[i * 4];
        rgb[i * 3 + 1] = picture.rgba[i * 4 + 1];
        rgb[i * 3 + 2] = picture.rgba[i * 4 + 2];
    }
    std::vector<uint8_t> bmp = EncodeBmp24(picture.nWidth, picture.nHeight, rgb.data());
    std::FILE* file = fmemopen(bmp.data(), bmp.size(), "rb");
    if (file == nullptr) {
        return 0;
    }
    CSpriteSheet sheet;
    const int32_t loaded = sheet.LoadFrom(file);
    std::fclose(file);
    if (loaded != 0 || sheet.m_nWidth != static_cast<int32_t>(picture.nWidth) ||
        sheet.m_nHeight != static_cast<int32_t>(picture.nHeight) || sheet.m_pPixels[0] != rgb[0] ||
        sheet.m_pPixels[pixels * 3 - 1] != rgb[pixels * 3 - 1]) {
        __builtin_trap();
    }
    return 0;
}
