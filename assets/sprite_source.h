#pragma once
// Turns the sprite sheet's text source (a palette of characters and seven 16 × 16 character
// pictures) into the sheet's pixels and into the 24-bit BMP file the editor loads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int32_t SOURCE_FRAME_SIZE = 16;
constexpr int32_t SOURCE_FRAME_COUNT = 7;
constexpr int32_t SOURCE_SHEET_WIDTH = SOURCE_FRAME_SIZE * SOURCE_FRAME_COUNT;
constexpr int32_t SOURCE_SHEET_HEIGHT = SOURCE_FRAME_SIZE;

// Red, green, blue for each pixel, top row first.
struct SheetPixels {
    std::vector<uint8_t> rgb;
};

// Parses the source. On failure returns false with a message naming the offending line.
bool ParseSpriteSource(std::string_view text, SheetPixels& pixels, std::string& error);

// The BMP file: 14-byte file header, 40-byte info header, bottom row first, blue, green, red.
std::vector<uint8_t> EncodeBmp(const SheetPixels& pixels);

// A binary PPM of the sheet enlarged scale times, for looking at the pictures.
std::vector<uint8_t> EncodePreviewPpm(const SheetPixels& pixels, int32_t scale);
