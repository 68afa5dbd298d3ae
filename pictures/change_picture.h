#pragma once
// Pictures of a change: a level as render draws it, with the cells to look at outlined and the
// kind the other version holds there shown at half size in the cell's top-left corner.

#include <cstdint>
#include <vector>

#include "compose.h"
#include "field.h"
#include "sprite_sheet.h"

// Magenta is in no frame of our sheet and stands out against black, white and every kind.
constexpr uint8_t MARK_RED = 255;
constexpr uint8_t MARK_GREEN = 0;
constexpr uint8_t MARK_BLUE = 255;

// Cell-local layout, top-left origin: the outline is the cell's outer pixel ring; the other
// kind's frame, halved, fills pixels 1 to 8 of both axes, with a line of the outline's colour
// along its right and bottom sides (pixel 9), so that at scale 2 it is a framed 16 x 16 picture.
constexpr int32_t INSET_OFFSET = 1;
constexpr int32_t INSET_SIZE = CELL_SIZE / 2;

struct MarkedCell {
    int32_t nCol;
    int32_t nRow;
    uint8_t other;  // the kind shown small: the old kind in a diff, theirs in a merge
};

// Draws the marks over an image composed by ComposeFieldImage with the same sheet.
void MarkCells(const std::vector<MarkedCell>& cells, CSpriteSheet& sprites, MapImage& image);
