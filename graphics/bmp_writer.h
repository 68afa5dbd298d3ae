#pragma once
// Pictures written as the BMP files the editor loads: 24-bit, uncompressed, bottom row first.

#include <cstddef>
#include <cstdint>
#include <vector>

// rgb: nWidth × nHeight pixels of red, green, blue, top row first, no filler. The file has a
// 40-byte info header, rows filled up to a multiple of 4 bytes, and true bfSize and bfOffBits.
// Throws std::bad_alloc when the memory cannot be had (the vector's own way to fail).
std::vector<uint8_t> EncodeBmp24(uint32_t nWidth, uint32_t nHeight, const uint8_t* rgb);
