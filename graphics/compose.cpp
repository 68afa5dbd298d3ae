#include "compose.h"

#include <cstring>

namespace {

constexpr uint8_t WHITE = 255;
constexpr size_t CELL_ROW_BYTES = size_t{CELL_SIZE} * 3;
constexpr size_t MAP_ROW_BYTES = size_t{MAP_IMAGE_WIDTH} * 3;

// An empty cell as a frame would be held, top row first: black, with the grid's white line on its
// left column and its bottom row.
using CellPicture = std::array<uint8_t, CELL_ROW_BYTES * CELL_SIZE>;

constexpr CellPicture GridCell() {
    CellPicture cell{};
    for (size_t r = 0; r < CELL_SIZE; ++r) {
        const size_t nWhite = r == CELL_SIZE - 1 ? CELL_ROW_BYTES : 3;
        for (size_t i = 0; i < nWhite; ++i) {
            cell[r * CELL_ROW_BYTES + i] = WHITE;
        }
    }
    return cell;
}

constexpr CellPicture GRID_CELL = GridCell();

// Where a cell's rows come from: the top row of a picture and the step to its next row.
struct CellSource {
    const uint8_t* pTop = GRID_CELL.data();
    size_t nStep = CELL_ROW_BYTES;
    bool bDrawAfter = false;  // the grid only; the frame is drawn over it, cut, afterwards
};

}  // namespace

void ComposeFieldImage(const Field& field, CSpriteSheet& sprites, MapImage& image) {
    static_assert(MAP_ROW_BYTES * MAP_IMAGE_HEIGHT == std::tuple_size_v<MapImage>);
    // Each kind's frame, when it is a whole cell-sized frame inside the sheet; any other (a
    // smaller sheet, other frame sizes, no picture) takes the general, cutting draw.
    const bool bCellFrames =
        sprites.m_nFrameWidth == CELL_SIZE && sprites.m_nFrameHeight == CELL_SIZE;
    std::array<CellSource, KIND_COUNT> sources{};
    for (int32_t kind = 1; kind < KIND_COUNT; ++kind) {
        sprites.SelectFrame(kind, 0);
        size_t nStep = 0;
        const uint8_t* pTop = bCellFrames ? sprites.WholeFrame(nStep) : nullptr;
        sources[static_cast<size_t>(kind)] =
            pTop != nullptr ? CellSource{pTop, nStep, false} : CellSource{.bDrawAfter = true};
    }
    constexpr CellSource OUT_OF_RANGE{.bDrawAfter = true};

    // One pass over the image, every byte written once and in order: stored bottom row first, so
    // the field's last row of cells comes first, and in each band the cells' bottom rows.
    bool bDrawAfter = false;
    uint8_t* pOut = image.data();
    for (size_t band = 0; band < FIELD_ROWS; ++band) {
        const auto& cells = field[FIELD_ROWS - 1 - band];
        std::array<CellSource, FIELD_COLS> row;
        for (size_t col = 0; col < FIELD_COLS; ++col) {
            row[col] = cells[col] < KIND_COUNT ? sources[cells[col]] : OUT_OF_RANGE;
            bDrawAfter = bDrawAfter || row[col].bDrawAfter;
        }
        for (size_t r = CELL_SIZE; r-- > 0;) {
            for (const CellSource& source : row) {
                std::memcpy(pOut, source.pTop + r * source.nStep, CELL_ROW_BYTES);
                pOut += CELL_ROW_BYTES;
            }
        }
    }

    sprites.SetTarget(MAP_IMAGE_WIDTH, MAP_IMAGE_HEIGHT);
    if (!bDrawAfter) {
        return;
    }
    for (int32_t col = 0; col < FIELD_COLS; ++col) {
        for (int32_t row = 0; row < FIELD_ROWS; ++row) {
            const uint8_t kind = field[static_cast<size_t>(row)][static_cast<size_t>(col)];
            if (kind == CELL_EMPTY || (kind < KIND_COUNT && !sources[kind].bDrawAfter)) {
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
