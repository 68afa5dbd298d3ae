#pragma once
// Test fixtures: PNG files written chunk by chunk from raw samples, with zlib for the compressed
// data and the checksums, so that the reader under test meets files that libpng did not write.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum : uint8_t {
    PNG_GREY = 0,
    PNG_RGB = 2,
    PNG_PALETTE = 3,
    PNG_GREY_ALPHA = 4,
    PNG_RGBA = 6,
};

inline int PngChannels(uint8_t colourType) {
    switch (colourType) {
        case PNG_GREY_ALPHA:
            return 2;
        case PNG_RGB:
            return 3;
        case PNG_RGBA:
            return 4;
        default:
            return 1;
    }
}

struct PngSpec {
    uint32_t width = 112;
    uint32_t height = 16;
    uint8_t bitDepth = 8;
    uint8_t colourType = PNG_RGBA;
    bool bInterlaced = false;           // Adam7
    std::vector<uint8_t> palette;       // PLTE: red, green, blue for each entry
    std::vector<uint8_t> transparency;  // tRNS as stored
    // width × height × channels samples, top row first, each below 2^bitDepth; none for a
    // picture whose every sample is 0.
    std::vector<uint16_t> samples;
};

inline void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

inline void PutChunk(std::vector<uint8_t>& out, const char* type,
                     const std::vector<uint8_t>& data) {
    PutBig32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, static_cast<uint32_t>(
                      crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// One pass's rows, each behind filter byte 0, with the samples packed as the bit depth says.
inline void PutRows(std::vector<uint8_t>& raw, const PngSpec& spec, uint32_t x0, uint32_t y0,
                    uint32_t dx, uint32_t dy) {
    const int channels = PngChannels(spec.colourType);
    for (uint32_t y = y0; y < spec.height; y += dy) {
        if (x0 >= spec.width) {
            return;
        }
        raw.push_back(0);
        if (spec.samples.empty()) {
            const uint64_t nBits =
                uint64_t{(spec.width - x0 + dx - 1) / dx} * channels * spec.bitDepth;
            raw.insert(raw.end(), static_cast<size_t>((nBits + 7) / 8), 0);
            continue;
        }
        uint32_t bits = 0;
        int nBits = 0;
        for (uint32_t x = x0; x < spec.width; x += dx) {
            for (int c = 0; c < channels; ++c) {
                const uint16_t v = spec.samples[(size_t{y} * spec.width + x) * channels + c];
                if (spec.bitDepth == 16) {
                    raw.push_back(static_cast<uint8_t>(v >> 8));
                    raw.push_back(static_cast<uint8_t>(v));
                    continue;
                }
                bits = bits << spec.bitDepth | v;
                nBits += spec.bitDepth;
                if (nBits == 8) {
                    raw.push_back(static_cast<uint8_t>(bits));
                    bits = 0;
                    nBits = 0;
                }
            }
        }
        if (nBits > 0) {
            raw.push_back(static_cast<uint8_t>(bits << (8 - nBits)));
        }
    }
}

inline std::vector<uint8_t> MakePng(const PngSpec& spec) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, spec.width);
    PutBig32(header, spec.height);
    header.insert(header.end(), {spec.bitDepth, spec.colourType, 0, 0,
                                 static_cast<uint8_t>(spec.bInterlaced ? 1 : 0)});
    PutChunk(out, "IHDR", header);
    if (!spec.palette.empty()) {
        PutChunk(out, "PLTE", spec.palette);
    }
    if (!spec.transparency.empty()) {
        PutChunk(out, "tRNS", spec.transparency);
    }
    std::vector<uint8_t> raw;
    if (spec.bInterlaced) {
        constexpr std::array<std::array<uint32_t, 4>, 7> PASSES = {{
            {0, 0, 8, 8},
            {4, 0, 8, 8},
            {0, 4, 4, 8},
            {2, 0, 4, 4},
            {0, 2, 2, 4},
            {1, 0, 2, 2},
            {0, 1, 1, 2},
        }};
        for (const auto& p : PASSES) {
            PutRows(raw, spec, p[0], p[1], p[2], p[3]);
        }
    } else {
        PutRows(raw, spec, 0, 0, 1, 1);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        return {};
    }
    packed.resize(size);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}
