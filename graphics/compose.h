#pragma once
// The two pictures the editor shows: the field with its grid, and the strip of tools.

#include <array>
#include <cstddef>
#include <cstdint>

#include "field.h"
#include "sprite_sheet.h"

constexpr int32_t CELL_SIZE = 16;
constexpr int32_t MAP_IMAGE_WIDTH = FIELD_COLS * CELL_SIZE;   // 416
constexpr int32_t MAP_IMAGE_HEIGHT = FIELD_ROWS * CELL_SIZE;  // 208
constexpr int32_t TOOL_IMAGE_WIDTH = KIND_COUNT * CELL_SIZE;  // 112
constexpr int32_t TOOL_IMAGE_HEIGHT = CELL_SIZE;              // 16

// 24-bit images, 3 bytes a pixel in the order blue, green, red, the bottom row first; both row
// lengths are multiples of 4, so the rows need no filler.
using MapImage = std::array<uint8_t, size_t{MAP_IMAGE_WIDTH} * MAP_IMAGE_HEIGHT * 3>;
using ToolImage = std::array<uint8_t, size_t{TOOL_IMAGE_WIDTH} * TOOL_IMAGE_HEIGHT * 3>;

// Black, a white grid line on the left column and bottom row of every cell, and the frame of
// every non-empty cell's kind.
void ComposeFieldImage(const Field& field, CSpriteSheet& sprites, MapImage& image);

// The seven kinds' frames side by side, the selected one framed in red.
void ComposeToolImage(uint8_t nTool, CSpriteSheet& sprites, ToolImage& image);
