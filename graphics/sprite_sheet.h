#pragma once
// The sprite sheet: one BMP picture held as packed RGB, cut into equal frames that are copied
// into 24-bit bottom-up images.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

class CSpriteSheet {
  public:
    CSpriteSheet() = default;
    ~CSpriteSheet() { Free(); }
    CSpriteSheet(const CSpriteSheet&) = delete;
    CSpriteSheet& operator=(const CSpriteSheet&) = delete;

    // Reads an uncompressed 8- or 24-bit BMP. Returns 0 when the picture is loaded, 1 when not:
    // a file that cannot be opened changes nothing, a refused file leaves the sheet empty.
    int32_t Load(const char* path);
    // The same, from a stream positioned at the start of the file (fuzzing and tests).
    int32_t LoadFrom(std::FILE* stream);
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
    void DrawFrame(int32_t x, int32_t y, uint8_t* target, bool bBorder) const;
};
