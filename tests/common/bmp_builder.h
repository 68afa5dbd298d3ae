#pragma once
// Test fixtures: BMP files written out byte by byte from a description, with pixel colours that
// follow from their position so that a test can tell every pixel from its neighbours.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The colour of picture pixel (x, y), y from the top, in 24-bit fixtures.
inline Rgb TrueColour(int32_t x, int32_t y) {
    return {static_cast<uint8_t>(x * 7 + 1), static_cast<uint8_t>(y * 13 + 2),
            static_cast<uint8_t>(x + y * 3 + 100)};
}

// 8-bit fixtures: the index stored for picture pixel (x, y) and the colour of table entry k.
inline uint8_t PaletteIndex(int32_t x, int32_t y) {
    return static_cast<uint8_t>(x + y * 7);
}
inline Rgb PaletteColour(int32_t k) {
    return {static_cast<uint8_t>(k ^ 0x5A), static_cast<uint8_t>(255 - k), static_cast<uint8_t>(k)};
}

struct BmpSpec {
    int32_t width = 4;
    int32_t height = 2;  // negative: stored top row first
    uint16_t bitCount = 24;
    uint16_t planes = 1;
    uint32_t compression = 0;
    uint32_t infoSize = 40;
    uint32_t clrUsed = 0;
    uint16_t signature = 0x4D42;      // "BM"
    uint32_t paletteEntries = 256;    // entries actually written, 8-bit files only
    uint32_t gap = 0;                 // bytes between the table (or header) and the pixel rows
    std::optional<uint32_t> offBits;  // default: where the rows really start
    std::optional<uint32_t> fileSize;
    // When set, stored rows are written only this far (the file is cut there), and no more.
    std::optional<size_t> cutAt;
    // Writes only the 54 bytes of the two headers: for sizes too large to hold.
    bool bHeadersOnly = false;
};

inline void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

inline std::vector<uint8_t> MakeBmp(const BmpSpec& spec) {
    const bool b8 = spec.bitCount == 8;
    const uint32_t table = b8 ? spec.paletteEntries * 4 : 0;
    const uint32_t dataStart = 14 + spec.infoSize + table + spec.gap;
    std::vector<uint8_t> out;
    Put(out, spec.signature, 2);
    Put(out, spec.fileSize.value_or(0), 4);
    Put(out, 0, 4);
    Put(out, spec.offBits.value_or(dataStart), 4);
    Put(out, spec.infoSize, 4);
    Put(out, static_cast<uint32_t>(spec.width), 4);
    Put(out, static_cast<uint32_t>(spec.height), 4);
    Put(out, spec.planes, 2);
    Put(out, spec.bitCount, 2);
    Put(out, spec.compression, 4);
    Put(out, 0, 4);
    Put(out, 2835, 4);
    Put(out, 2835, 4);
    Put(out, spec.clrUsed, 4);
    Put(out, 0, 4);
    if (spec.bHeadersOnly) {
        return out;
    }
    out.resize(14 + std::max<size_t>(spec.infoSize, 40), 0);
    if (b8) {
        for (uint32_t k = 0; k < spec.paletteEntries; ++k) {
            const Rgb c = PaletteColour(static_cast<int32_t>(k));
            out.insert(out.end(), {c.b, c.g, c.r, 0xCC});
        }
    }
    out.insert(out.end(), spec.gap, 0x77);
    const int32_t rows = spec.height < 0 ? -spec.height : spec.height;
    const size_t stride = (static_cast<size_t>(spec.width) * (spec.bitCount / 8) + 3) / 4 * 4;
    for (int32_t i = 0; i < rows && !(spec.cutAt && out.size() >= *spec.cutAt); ++i) {
        const int32_t y = spec.height < 0 ? i : rows - 1 - i;
        const size_t rowStart = out.size();
        for (int32_t x = 0; x < spec.width; ++x) {
            if (b8) {
                out.push_back(PaletteIndex(x, y));
            } else {
                const Rgb c = TrueColour(x, y);
                out.insert(out.end(), {c.b, c.g, c.r});
            }
        }
        // Filler that is not zero, so that reading it as a pixel shows.
        out.resize(rowStart + stride, 0xEE);
    }
    if (spec.cutAt && *spec.cutAt < out.size()) {
        out.resize(*spec.cutAt);
    }
    return out;
}

// A stream holding the bytes, positioned at the start; the caller closes it.
inline std::FILE* StreamOf(const std::vector<uint8_t>& bytes) {
    std::FILE* stream = std::tmpfile();
    if (stream == nullptr) {
        return nullptr;
    }
    if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) ||
        std::fseek(stream, 0, SEEK_SET) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

// A sheet of the default spec, width pixels wide and 16 high, written to path: the files the
// sheet lookup tests put where it looks.
inline void WriteSheet(const std::string& path, int32_t width) {
    BmpSpec spec;
    spec.width = width;
    spec.height = 16;
    const std::vector<uint8_t> bmp = MakeBmp(spec);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
}
