#pragma once
// A tiny bitmap font of our own for the seven map characters, to label pictures without a font
// library: each glyph is 5 × 7 pixels.

#include <cstdint>

constexpr int32_t GLYPH_WIDTH = 5;
constexpr int32_t GLYPH_HEIGHT = 7;

// The glyph's rows, top first; bit 4 of a row is its leftmost pixel. Null for a character that is
// not one of "-.PC#!$".
const uint8_t* GlyphRows(char c);
