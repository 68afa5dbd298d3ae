#include "compose.h"

#include <cstring>

namespace {

constexpr uint8_t WHITE = 255;

}  // namespace

void ComposeFieldImage(const Field& field, CSpriteSheet& sprites, MapImage& image) {
    std::memset(image.data(), 0, image.size());
    constexpr size_t ROW_BYTES = MAP_IMAGE_WIDTH * 3;
    for (size_t m = 0; m < MAP_IMAGE_HEIGHT; ++m) {
        uint8_t* row = image.data() + m * ROW_BYTES;
        if (m % CELL_SIZE == 0) {
            // The bottom row of a band of cells, stored first.
            std::memset(row, WHITE, ROW_BYTES);
            continue;
        }
        for (size_t x = 0; x < MAP_IMAGE_WIDTH; x += CELL_SIZE) {
            std::memset(row + x * 3, WHITE, 3);
        }
    }
    sprites.SetTarget(MAP_IMAGE_WIDTH, MAP_IMAGE_HEIGHT);
    for (int32_t col = 0; col < FIELD_COLS; ++col) {
        for (int32_t row = 0; row < FIELD_ROWS; ++row) {
            const uint8_t kind = field[static_cast<size_t>(row)][static_cast<size_t>(col)];
            if (kind == CELL_EMPTY) {
                continue;
            }
            sprites.SelectFrame(kind, 0);
            sprites.Draw(col * CELL_SIZE, row * CELL_SIZE, image.data());
        }
    }
}

void ComposeToolImage(uint8_t nTool, CSpriteSheet& sprites, ToolImage& image) {
    std::memset(image.data(), 0, image.size());
    sprites.SetTarget(TOOL_IMAGE_WIDTH, TOOL_IMAGE_HEIGHT);
    for (int32_t i = 0; i < KIND_COUNT; ++i) {
        sprites.SelectFrame(i, 0);
        if (i == nTool) {
            sprites.DrawSelected(i * CELL_SIZE, 0, image.data());
        } else {
            sprites.Draw(i * CELL_SIZE, 0, image.data());
        }
    }
}
