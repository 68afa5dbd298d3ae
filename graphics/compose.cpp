#include "compose.h"

#include <cstring>

namespace {

constexpr uint8_t WHITE = 255;
constexpr size_t MAP_ROW_BYTES = size_t{MAP_IMAGE_WIDTH} * 3;
using MapRow = std::array<uint8_t, MAP_ROW_BYTES>;

// A row that crosses cells between the horizontal lines: white on each cell's left column.
constexpr MapRow CrossingRow() {
    MapRow row{};
    for (size_t x = 0; x < MAP_IMAGE_WIDTH; x += CELL_SIZE) {
        row[x * 3] = WHITE;
        row[x * 3 + 1] = WHITE;
        row[x * 3 + 2] = WHITE;
    }
    return row;
}

constexpr MapRow CROSSING_ROW = CrossingRow();

}  // namespace

void ComposeFieldImage(const Field& field, CSpriteSheet& sprites, MapImage& image) {
    // Black with the grid, written row by row: every byte once, and no pixel at a time.
    for (size_t m = 0; m < MAP_IMAGE_HEIGHT; ++m) {
        uint8_t* row = image.data() + m * MAP_ROW_BYTES;
        if (m % CELL_SIZE == 0) {
            // The bottom row of a band of cells, stored first.
            std::memset(row, WHITE, MAP_ROW_BYTES);
        } else {
            std::memcpy(row, CROSSING_ROW.data(), MAP_ROW_BYTES);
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
