#pragma once
// The field image as a PNG file, each pixel enlarged to a square of nScale pixels: 24-bit RGB, or
// a palette of its colours when it has at most 256.

#include <cstdint>
#include <string>
#include <vector>

#include "compose.h"

constexpr int32_t MIN_SCALE = 1;
constexpr int32_t MAX_SCALE = 16;

// The image's bottom-up blue-green-red rows turned into top-down RGB rows, nScale times larger.
std::vector<uint8_t> ScaledRgb(const MapImage& image, int32_t nScale);

// Encodes the image; on failure returns false with libpng's reason in error.
bool EncodeFieldPng(const MapImage& image, int32_t nScale, std::vector<uint8_t>& png,
                    std::string& error);

// Any picture of rgb rows (red, green, blue, top row first, no filler) as a 24-bit PNG; on failure
// returns false with libpng's reason in error.
bool EncodeRgbPng(uint32_t nWidth, uint32_t nHeight, const std::vector<uint8_t>& rgb,
                  std::vector<uint8_t>& png, std::string& error);
