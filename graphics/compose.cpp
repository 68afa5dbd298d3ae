#include "compose.h"

#include <cstring>

namespace {

constexpr uint8_t WHITE = 255;
constexpr size_t MAP_ROW_BYTES = size_t{MAP_IMAGE_WIDTH} * 3;
constexpr size_t BAND_BYTES = MAP_ROW_BYTES * CELL_SIZE;
using Band = std::array<uint8_t, BAND_BYTES>;

// One band of cells as stored, black with the grid: its first row (the bottom row of the cells
// on screen) white, then rows white on each cell's left column only.
constexpr Band GridBand() {
    Band band{};
    for (size_t x = 0; x < MAP_ROW_BYTES; ++x) {
        band[x] = WHITE;
    }
    for (size_t m = 1; m < CELL_SIZE; ++m) {
        for (size_t x = 0; x < MAP_IMAGE_WIDTH; x += CELL_SIZE) {
            band[m * MAP_ROW_BYTES + x * 3] = WHITE;
            band[m * MAP_ROW_BYTES + x * 3 + 1] = WHITE;
            band[m * MAP_ROW_BYTES + x * 3 + 2] = WHITE;
        }
    }
    return band;
}

constexpr Band GRID_BAND = GridBand();

}  // namespace

void ComposeFieldImage(const Field& field, CSpriteSheet& sprites, MapImage& image) {
    // Black with the grid, a band of cells at a time: every byte written once, in copies large
    // enough for the C library's fastest path (a row at a time compiles to a slow string move).
    static_assert(BAND_BYTES * FIELD_ROWS == std::tuple_size_v<MapImage>);
    for (size_t band = 0; band < FIELD_ROWS; ++band) {
        std::memcpy(image.data() + band * BAND_BYTES, GRID_BAND.data(), BAND_BYTES);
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
