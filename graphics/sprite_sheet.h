#pragma once
// The sprite sheet: one BMP picture held as packed RGB, cut into equal frames that are copied
// into 24-bit bottom-up images.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// The first rule a file broke when the loader refused it, in the order the loader tests them.
enum class SheetRefusal : uint8_t {
    NONE,                // loaded
    SHORT_HEADERS,       // the file ends inside its 54 bytes of headers
    PLANES,              // biPlanes is not 1
    COMPRESSION,         // biCompression is not 0 (BI_RGB)
    BIT_COUNT,           // biBitCount is neither 24 nor 8
    INFO_HEADER_SIZE,    // biSize is below 40: an OS/2 core header
    WIDTH,               // biWidth is not 1 to SHEET_MAX_SIDE
    HEIGHT,              // biHeight is 0 or beyond ±SHEET_MAX_SIDE
    SHORT_INFO_HEADER,   // the file ends inside an info header larger than 40 bytes
    COLOUR_COUNT,        // biClrUsed is above 256
    SHORT_COLOUR_TABLE,  // the file ends inside the colour table
    SHORT_GAP,           // the file ends before bfOffBits
    SHORT_PIXELS,        // the file ends inside the pixel rows
    NO_MEMORY,           // the picture's memory could not be had
};

constexpr int32_t SHEET_MAX_SIDE = 16384;

// What the loader read of a file's headers, for saying why it was refused; the fields hold the
// file's values as they are, valid once bHeaders is set.
struct SheetLoadReport {
    SheetRefusal refusal = SheetRefusal::NONE;
    bool bHeaders = false;  // the 54 header bytes were read
    uint16_t nSignature = 0;
    uint32_t nOffBits = 0;
    uint32_t nInfoSize = 0;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    uint16_t nPlanes = 0;
    uint16_t nBitCount = 0;
    uint32_t nCompression = 0;
    uint32_t nClrUsed = 0;
    // Where the pixel rows start in the file, how long each stored row is, and how many of them
    // arrived whole; valid from the pixel rows on.
    uint64_t nRowsStart = 0;
    uint64_t nRowBytes = 0;
    uint64_t nRowsRead = 0;
};

class CSpriteSheet {
  public:
    CSpriteSheet() = default;
    ~CSpriteSheet() { Free(); }
    CSpriteSheet(const CSpriteSheet&) = delete;
    CSpriteSheet& operator=(const CSpriteSheet&) = delete;

    // Reads an uncompressed 8- or 24-bit BMP. Returns 0 when the picture is loaded, 1 when not:
    // a file that cannot be opened or is no regular file (a FIFO, a device, a folder) changes
    // nothing and is never read, a refused file leaves the sheet empty.
    int32_t Load(const char* path);
    // The same, from a stream positioned at the start of the file (fuzzing, tests, and the
    // tool that says why a sheet is refused: pReport, when given, gets the rule and the headers).
    int32_t LoadFrom(std::FILE* stream, SheetLoadReport* pReport = nullptr);
    void Free();

    void SetFrameSize(int32_t width, int32_t height);
    void SelectFrame(int32_t col, int32_t row);
    void SetTarget(int32_t width, int32_t height);
    // Copies the selected frame with its top-left corner at target pixel (x, y), cut at every
    // edge of the target and of the sheet. target holds m_nTargetWidth × m_nTargetHeight pixels,
    // blue, green, red, bottom row first. Nothing is written while the sheet holds no picture.
    void Draw(int32_t x, int32_t y, uint8_t* target) const;
    // The same with the frame's outer two pixels on every side in red 255, green 32, blue 32.
    void DrawSelected(int32_t x, int32_t y, uint8_t* target) const;
    // The selected frame's top row in the targets' byte order, and in nRowStep the bytes from
    // one of its rows to the next, when the whole frame lies inside the sheet; null otherwise
    // (no picture, or a frame cut by an edge of the sheet).
    const uint8_t* WholeFrame(size_t& nRowStep) const;

    // The picture: m_nWidth × m_nHeight pixels of red, green, blue, top row first, no filler.
    // Null while the sheet holds no picture.
    std::unique_ptr<uint8_t[]> m_pPixels;
    int32_t m_nFrameOffset = 0;  // byte offset of the selected frame's top-left pixel
    int32_t m_nFrameHeight = 0;
    int32_t m_nFrameWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nWidth = 0;
    int32_t m_nFrameCol = 0;
    int32_t m_nFrameRow = 0;
    int32_t m_nTargetWidth = 0;
    int32_t m_nTargetHeight = 0;

  private:
    // Where the selected frame starts in the sheet, kept wide and apart from m_nFrameOffset so
    // that a frame selected past the sheet's right edge is not taken for one on the next band.
    int64_t m_nFrameLeft = 0;
    int64_t m_nFrameTop = 0;
    // The same picture in the targets' byte order (blue, green, red), made once at load, so that
    // drawing a frame is a plain copy of its rows.
    std::unique_ptr<uint8_t[]> m_pTargetOrder;

    void Reject();
    SheetRefusal ReadPicture(std::FILE* stream, SheetLoadReport& report);
    void DrawFrame(int32_t x, int32_t y, uint8_t* target, bool bBorder) const;
};
