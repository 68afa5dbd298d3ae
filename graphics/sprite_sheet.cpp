#include "sprite_sheet.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr size_t FILE_HEADER_BYTES = 14;
constexpr size_t INFO_HEADER_BYTES = 40;
constexpr uint32_t MAX_SIDE = 16384;
constexpr uint32_t PALETTE_ENTRIES = 256;
constexpr size_t PIXEL_BYTES = 3;

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool ReadExactly(std::FILE* stream, uint8_t* buffer, size_t count) {
    return std::fread(buffer, 1, count, stream) == count;
}

// Reading and discarding rather than seeking keeps pipes working.
bool Skip(std::FILE* stream, uint64_t count) {
    uint8_t scrap[4096];
    while (count > 0) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, sizeof scrap));
        if (!ReadExactly(stream, scrap, chunk)) {
            return false;
        }
        count -= chunk;
    }
    return true;
}

// The converted picture, grown as its rows arrive: a header may promise up to 16384 × 16384
// pixels, but only a file that really holds the rows gets memory for them.
class GrowingBlock {
  public:
    explicit GrowingBlock(size_t total) : m_total(total) {}

    // Room for count more bytes at Tail(); false when the memory cannot be had.
    bool MakeRoom(size_t count) {
        const size_t need = m_size + count;
        if (need <= m_capacity) {
            return true;
        }
        constexpr size_t FIRST_CAPACITY = size_t{64} << 10;
        const size_t capacity = std::min(m_total, std::max({need, FIRST_CAPACITY, m_capacity * 2}));
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
        if (!grown) {
            return false;
        }
        if (m_size > 0) {
            std::memcpy(grown.get(), m_data.get(), m_size);
        }
        m_data = std::move(grown);
        m_capacity = capacity;
        return true;
    }
    uint8_t* Tail() { return m_data.get() + m_size; }
    void Grow(size_t count) { m_size += count; }
    uint8_t* Data() { return m_data.get(); }
    // Hands the block over once it holds every byte; by then it has exactly that many.
    std::unique_ptr<uint8_t[]> Release() { return std::move(m_data); }

  private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_total;
};

// Sixteen pixels at a time the swap of red and blue is three overlapping loads under masks: a
// byte that starts a pixel takes the byte two on, the last byte of a pixel the byte two back.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
constexpr size_t CHUNK_PIXELS = 16;
constexpr size_t CHUNK_BYTES = CHUNK_PIXELS * PIXEL_BYTES;

// All-ones on the bytes of a chunk's k-th sixteen whose place in their pixel is part.
template <size_t... I>
constexpr Bytes16 MaskOf(size_t k, size_t part, std::index_sequence<I...>) {
    return Bytes16{static_cast<uint8_t>((16 * k + I) % PIXEL_BYTES == part ? 0xFF : 0)...};
}

constexpr auto SIXTEEN = std::make_index_sequence<16>();
constexpr Bytes16 AHEAD0 = MaskOf(0, 0, SIXTEEN);
constexpr Bytes16 AHEAD1 = MaskOf(1, 0, SIXTEEN);
constexpr Bytes16 AHEAD2 = MaskOf(2, 0, SIXTEEN);
constexpr Bytes16 HERE0 = MaskOf(0, 1, SIXTEEN);
constexpr Bytes16 HERE1 = MaskOf(1, 1, SIXTEEN);
constexpr Bytes16 HERE2 = MaskOf(2, 1, SIXTEEN);
constexpr Bytes16 BEHIND0 = MaskOf(0, 2, SIXTEEN);
constexpr Bytes16 BEHIND1 = MaskOf(1, 2, SIXTEEN);
constexpr Bytes16 BEHIND2 = MaskOf(2, 2, SIXTEEN);

Bytes16 Load16(const uint8_t* p) {
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store16(uint8_t* p, Bytes16 v) {
    std::memcpy(p, &v, sizeof v);
}

// Copies chunks × 16 pixels and then count more from red, green, blue order to blue, green,
// red. The chunks read two bytes before in and two after their end.
inline void ConvertPixels(const uint8_t* in, uint8_t* out, size_t chunks, size_t count) {
    for (; chunks > 0; --chunks, in += CHUNK_BYTES, out += CHUNK_BYTES) {
        Store16(out, (Load16(in + 2) & AHEAD0) | (Load16(in) & HERE0) | (Load16(in - 2) & BEHIND0));
        Store16(out + 16, (Load16(in + 18) & AHEAD1) | (Load16(in + 16) & HERE1) |
                              (Load16(in + 14) & BEHIND1));
        Store16(out + 32, (Load16(in + 34) & AHEAD2) | (Load16(in + 32) & HERE2) |
                              (Load16(in + 30) & BEHIND2));
    }
    for (; count > 0; --count, in += PIXEL_BYTES, out += PIXEL_BYTES) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

// The same for a row of count pixels that may lie at either end of the block [first, last).
inline void ConvertPixelsAtEdge(const uint8_t* in, uint8_t* out, size_t count, const uint8_t* first,
                                const uint8_t* last) {
    size_t chunks = 0;
    if (in - first >= 2) {
        const ptrdiff_t room = last - in - 2;
        chunks =
            std::min(count / CHUNK_PIXELS, room < 0 ? 0 : static_cast<size_t>(room) / CHUNK_BYTES);
    }
    ConvertPixels(in, out, chunks, count - chunks * CHUNK_PIXELS);
}

void FillRed(uint8_t* out, size_t count) {
    for (; count > 0; --count, out += PIXEL_BYTES) {
        out[0] = 32;
        out[1] = 32;
        out[2] = 255;
    }
}

void SwapRows(uint8_t* pixels, size_t rowBytes, size_t rows) {
    for (size_t i = 0; i < rows / 2; ++i) {
        std::swap_ranges(pixels + i * rowBytes, pixels + (i + 1) * rowBytes,
                         pixels + (rows - 1 - i) * rowBytes);
    }
}

}  // namespace

int32_t CSpriteSheet::Load(const char* path) {
    if (path == nullptr) {
        return 1;
    }
    std::FILE* stream = std::fopen(path, "rb");
    if (stream == nullptr) {
        return 1;
    }
    // A directory opens here but cannot be read; like a missing file it leaves the sheet alone.
    struct stat info {};
    if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        return 1;
    }
    const int32_t result = LoadFrom(stream);
    std::fclose(stream);
    return result;
}

void CSpriteSheet::Reject() {
    m_pPixels.reset();
    m_nHeight = 0;
    m_nWidth = 0;
    m_nFrameHeight = 0;
    m_nFrameWidth = 0;
    m_nFrameOffset = 0;
    m_nFrameLeft = 0;
    m_nFrameTop = 0;
}

int32_t CSpriteSheet::LoadFrom(std::FILE* stream) {
    // The old picture goes first, so that two never share the memory.
    Free();

    uint8_t header[FILE_HEADER_BYTES + INFO_HEADER_BYTES];
    if (!ReadExactly(stream, header, sizeof header)) {
        Reject();
        return 1;
    }
    const uint8_t* info = header + FILE_HEADER_BYTES;
    const uint32_t offBits = U32(header + 10);
    const uint32_t infoSize = U32(info + 0);
    const auto width = static_cast<int32_t>(U32(info + 4));
    const auto height = static_cast<int32_t>(U32(info + 8));
    const uint16_t planes = U16(info + 12);
    const uint16_t bitCount = U16(info + 14);
    const uint32_t compression = U32(info + 16);
    const uint32_t clrUsed = U32(info + 32);

    if (planes != 1 || compression != 0 || (bitCount != 24 && bitCount != 8)) {
        Reject();
        return 1;
    }
    if (infoSize < INFO_HEADER_BYTES || width <= 0 || static_cast<uint32_t>(width) > MAX_SIDE ||
        height == 0 || height < -static_cast<int32_t>(MAX_SIDE) ||
        height > static_cast<int32_t>(MAX_SIDE)) {
        Reject();
        return 1;
    }
    const bool bTopDown = height < 0;
    const auto rows = static_cast<size_t>(bTopDown ? -height : height);
    const auto cols = static_cast<size_t>(width);

    // The rest of a larger info header is of no use here.
    uint64_t position = FILE_HEADER_BYTES + uint64_t{infoSize};
    if (!Skip(stream, infoSize - INFO_HEADER_BYTES)) {
        Reject();
        return 1;
    }

    // Entries the table does not hold stay black.
    uint8_t palette[PALETTE_ENTRIES * 4] = {};
    if (bitCount == 8) {
        if (clrUsed > PALETTE_ENTRIES) {
            Reject();
            return 1;
        }
        const uint32_t entries = clrUsed == 0 ? PALETTE_ENTRIES : clrUsed;
        if (!ReadExactly(stream, palette, size_t{entries} * 4)) {
            Reject();
            return 1;
        }
        position += uint64_t{entries} * 4;
    }

    // A bfOffBits that points into the headers is wrong; the rows then follow them directly.
    if (offBits > position && !Skip(stream, offBits - position)) {
        Reject();
        return 1;
    }

    const size_t stride = (cols * (bitCount / 8) + 3) / 4 * 4;
    std::unique_ptr<uint8_t[]> source(new (std::nothrow) uint8_t[stride]);
    if (!source) {
        Reject();
        return 1;
    }
    const size_t rowBytes = cols * PIXEL_BYTES;
    GrowingBlock pixels(rowBytes * rows);
    for (size_t i = 0; i < rows; ++i) {
        if (!ReadExactly(stream, source.get(), stride) || !pixels.MakeRoom(rowBytes)) {
            Reject();
            return 1;
        }
        uint8_t* out = pixels.Tail();
        const uint8_t* in = source.get();
        if (bitCount == 8) {
            for (size_t j = 0; j < cols; ++j, out += PIXEL_BYTES) {
                const uint8_t* entry = palette + size_t{in[j]} * 4;
                out[0] = entry[2];
                out[1] = entry[1];
                out[2] = entry[0];
            }
        } else {
            for (size_t j = 0; j < cols; ++j, out += PIXEL_BYTES, in += PIXEL_BYTES) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
        pixels.Grow(rowBytes);
    }
    if (!bTopDown) {
        SwapRows(pixels.Data(), rowBytes, rows);
    }

    m_pPixels = pixels.Release();
    m_nWidth = width;
    m_nHeight = static_cast<int32_t>(rows);
    m_nFrameWidth = m_nWidth;
    m_nFrameHeight = m_nHeight;
    m_nFrameOffset = 0;
    m_nFrameCol = 0;
    m_nFrameRow = 0;
    m_nFrameLeft = 0;
    m_nFrameTop = 0;
    return 0;
}

void CSpriteSheet::Free() {
    m_pPixels.reset();
}

void CSpriteSheet::SetFrameSize(int32_t width, int32_t height) {
    m_nFrameWidth = width;
    m_nFrameHeight = height;
}

void CSpriteSheet::SelectFrame(int32_t col, int32_t row) {
    m_nFrameLeft = int64_t{col} * m_nFrameWidth;
    m_nFrameTop = int64_t{row} * m_nFrameHeight;
    // Only a frame inside the sheet has a meaningful offset; others keep the formula's value,
    // narrowed, and are drawn from the wide position above.
    const uint64_t offset = (static_cast<uint64_t>(m_nFrameTop) * static_cast<uint64_t>(m_nWidth) +
                             static_cast<uint64_t>(m_nFrameLeft)) *
                            PIXEL_BYTES;
    m_nFrameOffset = static_cast<int32_t>(offset);
    m_nFrameCol = col;
    m_nFrameRow = row;
}

void CSpriteSheet::SetTarget(int32_t width, int32_t height) {
    m_nTargetWidth = width;
    m_nTargetHeight = height;
}

void CSpriteSheet::Draw(int32_t x, int32_t y, uint8_t* target) const {
    DrawFrame(x, y, target, false);
}

void CSpriteSheet::DrawSelected(int32_t x, int32_t y, uint8_t* target) const {
    DrawFrame(x, y, target, true);
}

void CSpriteSheet::DrawFrame(int32_t x, int32_t y, uint8_t* target, bool bBorder) const {
    if (!m_pPixels || target == nullptr) {
        return;
    }
    // The part of the frame (c, r counted from its top-left pixel) that lies inside both the
    // sheet and the target.
    const int64_t frameWidth = m_nFrameWidth;
    const int64_t frameHeight = m_nFrameHeight;
    const int64_t c0 = std::max({int64_t{0}, -int64_t{x}, -m_nFrameLeft});
    const int64_t c1 = std::min({frameWidth, int64_t{m_nTargetWidth} - x, m_nWidth - m_nFrameLeft});
    const int64_t r0 = std::max({int64_t{0}, -int64_t{y}, -m_nFrameTop});
    const int64_t r1 =
        std::min({frameHeight, int64_t{m_nTargetHeight} - y, m_nHeight - m_nFrameTop});
    if (c0 >= c1 || r0 >= r1) {
        return;
    }
    const auto sheetRow = static_cast<size_t>(m_nWidth) * PIXEL_BYTES;
    const auto targetRow = static_cast<size_t>(m_nTargetWidth) * PIXEL_BYTES;
    const auto count = static_cast<size_t>(c1 - c0);
    const uint8_t* sheet = m_pPixels.get();
    const uint8_t* sheetEnd = sheet + sheetRow * static_cast<size_t>(m_nHeight);
    const uint8_t* firstIn = sheet + static_cast<size_t>(m_nFrameTop + r0) * sheetRow +
                             static_cast<size_t>(m_nFrameLeft + c0) * PIXEL_BYTES;
    // The target is stored bottom row first, so each frame row lands one target row lower.
    uint8_t* firstOut = target + static_cast<size_t>(m_nTargetHeight - 1 - (y + r0)) * targetRow +
                        static_cast<size_t>(x + c0) * PIXEL_BYTES;
    const auto rows = static_cast<size_t>(r1 - r0);
    // Only the first and the last row can reach an end of the block; the rows between them
    // take the chunks without a check.
    const size_t chunks = count / CHUNK_PIXELS;
    const size_t rest = count % CHUNK_PIXELS;
    auto convertRow = [&](size_t i, uint8_t* out) {
        const uint8_t* in = firstIn + i * sheetRow;
        if (i == 0 || i == rows - 1) {
            ConvertPixelsAtEdge(in, out, count, sheet, sheetEnd);
        } else {
            ConvertPixels(in, out, chunks, rest);
        }
    };
    if (!bBorder) {
        for (size_t i = 0; i < rows; ++i) {
            convertRow(i, firstOut - i * targetRow);
        }
        return;
    }
    // The border is measured on the whole frame, so a cut side has none.
    const size_t redLeft = c0 < 2 ? static_cast<size_t>(std::min<int64_t>(2, c1) - c0) : 0;
    const int64_t rightStart = std::max(frameWidth - 2, c0);
    const size_t redRight = c1 > rightStart ? static_cast<size_t>(c1 - rightStart) : 0;
    for (size_t i = 0; i < rows; ++i) {
        uint8_t* out = firstOut - i * targetRow;
        const int64_t r = r0 + static_cast<int64_t>(i);
        if (r <= 1 || r >= frameHeight - 2) {
            FillRed(out, count);
            continue;
        }
        convertRow(i, out);
        FillRed(out, redLeft);
        FillRed(out + (count - redRight) * PIXEL_BYTES, redRight);
    }
}
