#include "sprite_sheet.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "map_file.h"

namespace {

constexpr size_t FILE_HEADER_BYTES = 14;
constexpr size_t INFO_HEADER_BYTES = 40;
constexpr uint32_t PALETTE_ENTRIES = 256;
constexpr size_t PIXEL_BYTES = 3;
constexpr size_t CELL_ROW_BYTES = 16 * PIXEL_BYTES;  // a row of the editor's 16 × 16 frames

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
class CGrowingBlock {
  public:
    explicit CGrowingBlock(size_t total) : m_total(total) {}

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

void FillRed(uint8_t* out, size_t count) {
    for (; count > 0; --count, out += PIXEL_BYTES) {
        out[0] = 32;
        out[1] = 32;
        out[2] = 255;
    }
}

// Red, green, blue to blue, green, red, or back.
void SwapRedAndBlue(const uint8_t* in, uint8_t* out, size_t pixels) {
    for (; pixels > 0; --pixels, in += PIXEL_BYTES, out += PIXEL_BYTES) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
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
    // Only a regular file is a sheet; like a missing file, anything else leaves the sheet alone.
    std::FILE* stream = OpenRegularFile(path);
    if (stream == nullptr) {
        return 1;
    }
    const int32_t result = LoadFrom(stream);
    std::fclose(stream);
    return result;
}

void CSpriteSheet::Reject() {
    Free();
    m_nHeight = 0;
    m_nWidth = 0;
    m_nFrameHeight = 0;
    m_nFrameWidth = 0;
    m_nFrameOffset = 0;
}

int32_t CSpriteSheet::LoadFrom(std::FILE* stream, SheetLoadReport* pReport) {
    // The old picture goes first, so that two never share the memory.
    Free();
    SheetLoadReport local;
    SheetLoadReport& report = pReport != nullptr ? *pReport : local;
    report = SheetLoadReport{};
    report.refusal = ReadPicture(stream, report);
    if (report.refusal != SheetRefusal::NONE) {
        Reject();
        return 1;
    }
    return 0;
}

SheetRefusal CSpriteSheet::ReadPicture(std::FILE* stream, SheetLoadReport& report) {
    uint8_t header[FILE_HEADER_BYTES + INFO_HEADER_BYTES];
    if (!ReadExactly(stream, header, sizeof header)) {
        return SheetRefusal::SHORT_HEADERS;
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
    report.bHeaders = true;
    report.nSignature = U16(header);
    report.nOffBits = offBits;
    report.nInfoSize = infoSize;
    report.nWidth = width;
    report.nHeight = height;
    report.nPlanes = planes;
    report.nBitCount = bitCount;
    report.nCompression = compression;
    report.nClrUsed = clrUsed;

    if (planes != 1) {
        return SheetRefusal::PLANES;
    }
    if (compression != 0) {
        return SheetRefusal::COMPRESSION;
    }
    if (bitCount != 24 && bitCount != 8) {
        return SheetRefusal::BIT_COUNT;
    }
    if (infoSize < INFO_HEADER_BYTES) {
        return SheetRefusal::INFO_HEADER_SIZE;
    }
    if (width <= 0 || width > SHEET_MAX_SIDE) {
        return SheetRefusal::WIDTH;
    }
    if (height == 0 || height < -SHEET_MAX_SIDE || height > SHEET_MAX_SIDE) {
        return SheetRefusal::HEIGHT;
    }
    const bool bTopDown = height < 0;
    const auto rows = static_cast<size_t>(bTopDown ? -height : height);
    const auto cols = static_cast<size_t>(width);

    // The rest of a larger info header is of no use here.
    uint64_t position = FILE_HEADER_BYTES + uint64_t{infoSize};
    if (!Skip(stream, infoSize - INFO_HEADER_BYTES)) {
        return SheetRefusal::SHORT_INFO_HEADER;
    }

    // Entries the table does not hold stay black.
    uint8_t palette[PALETTE_ENTRIES * 4] = {};
    if (bitCount == 8) {
        if (clrUsed > PALETTE_ENTRIES) {
            return SheetRefusal::COLOUR_COUNT;
        }
        const uint32_t entries = clrUsed == 0 ? PALETTE_ENTRIES : clrUsed;
        if (!ReadExactly(stream, palette, size_t{entries} * 4)) {
            return SheetRefusal::SHORT_COLOUR_TABLE;
        }
        position += uint64_t{entries} * 4;
    }

    // A bfOffBits that points into the headers is wrong; the rows then follow them directly.
    if (offBits > position && !Skip(stream, offBits - position)) {
        return SheetRefusal::SHORT_GAP;
    }

    const size_t stride = (cols * (bitCount / 8) + 3) / 4 * 4;
    report.nRowsStart = std::max(position, uint64_t{offBits});
    report.nRowBytes = stride;
    std::unique_ptr<uint8_t[]> source(new (std::nothrow) uint8_t[stride]);
    if (!source) {
        return SheetRefusal::NO_MEMORY;
    }
    const size_t rowBytes = cols * PIXEL_BYTES;
    CGrowingBlock pixels(rowBytes * rows);
    for (size_t i = 0; i < rows; ++i) {
        if (!ReadExactly(stream, source.get(), stride)) {
            return SheetRefusal::SHORT_PIXELS;
        }
        if (!pixels.MakeRoom(rowBytes)) {
            return SheetRefusal::NO_MEMORY;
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
            SwapRedAndBlue(in, out, cols);
        }
        pixels.Grow(rowBytes);
        report.nRowsRead = i + 1;
    }
    if (!bTopDown) {
        SwapRows(pixels.Data(), rowBytes, rows);
    }
    std::unique_ptr<uint8_t[]> targetOrder(new (std::nothrow) uint8_t[rowBytes * rows]);
    if (!targetOrder) {
        return SheetRefusal::NO_MEMORY;
    }
    SwapRedAndBlue(pixels.Data(), targetOrder.get(), cols * rows);

    m_pPixels = pixels.Release();
    m_pTargetOrder = std::move(targetOrder);
    m_nWidth = width;
    m_nHeight = static_cast<int32_t>(rows);
    m_nFrameWidth = m_nWidth;
    m_nFrameHeight = m_nHeight;
    m_nFrameOffset = 0;
    m_nFrameCol = 0;
    m_nFrameRow = 0;
    m_nFrameLeft = 0;
    m_nFrameTop = 0;
    return SheetRefusal::NONE;
}

void CSpriteSheet::Free() {
    m_pPixels.reset();
    m_pTargetOrder.reset();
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

const uint8_t* CSpriteSheet::WholeFrame(size_t& nRowStep) const {
    nRowStep = static_cast<size_t>(m_nWidth) * PIXEL_BYTES;
    if (!m_pTargetOrder || m_nFrameWidth <= 0 || m_nFrameHeight <= 0 || m_nFrameLeft < 0 ||
        m_nFrameTop < 0 || m_nFrameLeft > m_nWidth - int64_t{m_nFrameWidth} ||
        m_nFrameTop > m_nHeight - int64_t{m_nFrameHeight}) {
        return nullptr;
    }
    return m_pTargetOrder.get() + static_cast<size_t>(m_nFrameTop) * nRowStep +
           static_cast<size_t>(m_nFrameLeft) * PIXEL_BYTES;
}

void CSpriteSheet::DrawFrame(int32_t x, int32_t y, uint8_t* target, bool bBorder) const {
    if (!m_pTargetOrder || target == nullptr) {
        return;
    }
    // Every cell of a paint: a whole 16 × 16 frame inside both the sheet and the target, copied
    // as sixteen rows of a size the compiler knows, without the cutting below.
    if (!bBorder && m_nFrameWidth == 16 && m_nFrameHeight == 16 && x >= 0 && y >= 0 &&
        x <= m_nTargetWidth - 16 && y <= m_nTargetHeight - 16 && m_nFrameLeft >= 0 &&
        m_nFrameTop >= 0 && m_nFrameLeft <= m_nWidth - 16 && m_nFrameTop <= m_nHeight - 16) {
        const auto sheetRow = static_cast<size_t>(m_nWidth) * PIXEL_BYTES;
        const auto targetRow = static_cast<size_t>(m_nTargetWidth) * PIXEL_BYTES;
        const uint8_t* in = m_pTargetOrder.get() + static_cast<size_t>(m_nFrameTop) * sheetRow +
                            static_cast<size_t>(m_nFrameLeft) * PIXEL_BYTES;
        uint8_t* out = target + static_cast<size_t>(m_nTargetHeight - 1 - y) * targetRow +
                       static_cast<size_t>(x) * PIXEL_BYTES;
        for (int i = 0; i < 16; ++i, in += sheetRow, out -= targetRow) {
            std::memcpy(out, in, CELL_ROW_BYTES);
        }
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
    const uint8_t* firstIn = m_pTargetOrder.get() +
                             static_cast<size_t>(m_nFrameTop + r0) * sheetRow +
                             static_cast<size_t>(m_nFrameLeft + c0) * PIXEL_BYTES;
    // The target is stored bottom row first, so each frame row lands one target row lower.
    uint8_t* firstOut = target + static_cast<size_t>(m_nTargetHeight - 1 - (y + r0)) * targetRow +
                        static_cast<size_t>(x + c0) * PIXEL_BYTES;
    const auto rows = static_cast<size_t>(r1 - r0);
    const size_t rowBytes = count * PIXEL_BYTES;
    auto copyRow = [&](size_t i, uint8_t* out) {
        const uint8_t* in = firstIn + i * sheetRow;
        // Nearly every row drawn is one whole cell wide; a copy of known size is done inline
        // instead of a call for each of the thousands of rows in a paint.
        if (rowBytes == CELL_ROW_BYTES) {
            std::memcpy(out, in, CELL_ROW_BYTES);
        } else {
            std::memcpy(out, in, rowBytes);
        }
    };
    if (!bBorder) {
        for (size_t i = 0; i < rows; ++i) {
            copyRow(i, firstOut - i * targetRow);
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
        copyRow(i, out);
        FillRed(out, redLeft);
        FillRed(out + (count - redRight) * PIXEL_BYTES, redRight);
    }
}
