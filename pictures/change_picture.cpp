#include "change_picture.h"

#include <array>

namespace {

using FrameImage = std::array<uint8_t, size_t{CELL_SIZE} * CELL_SIZE * 3>;

// Pixel (x, y) counted from the image's top-left, in its bottom-up blue-green-red rows.
uint8_t* PixelAt(MapImage& image, int32_t x, int32_t y) {
    const auto row = static_cast<size_t>(MAP_IMAGE_HEIGHT - 1 - y);
    return image.data() + (row * MAP_IMAGE_WIDTH + static_cast<size_t>(x)) * 3;
}

void PutMark(MapImage& image, int32_t x, int32_t y) {
    uint8_t* p = PixelAt(image, x, y);
    p[0] = MARK_BLUE;
    p[1] = MARK_GREEN;
    p[2] = MARK_RED;
}

// The kind's frame as the field shows it: an empty cell is not drawn, so it stays black.
void DrawFrame(uint8_t kind, CSpriteSheet& sprites, FrameImage& frame) {
    frame.fill(0);
    if (kind == CELL_EMPTY) {
        return;
    }
    sprites.SetTarget(CELL_SIZE, CELL_SIZE);
    sprites.SelectFrame(kind, 0);
    sprites.Draw(0, 0, frame.data());
}

void MarkCell(const MarkedCell& cell, const FrameImage& frame, MapImage& image) {
    const int32_t left = cell.nCol * CELL_SIZE;
    const int32_t top = cell.nRow * CELL_SIZE;
    for (int32_t i = 0; i < CELL_SIZE; ++i) {
        PutMark(image, left + i, top);
        PutMark(image, left + i, top + CELL_SIZE - 1);
        PutMark(image, left, top + i);
        PutMark(image, left + CELL_SIZE - 1, top + i);
    }
    const int32_t edge = INSET_OFFSET + INSET_SIZE;
    for (int32_t i = INSET_OFFSET; i <= edge; ++i) {
        PutMark(image, left + edge, top + i);
        PutMark(image, left + i, top + edge);
    }
    // Each inset pixel is the mean of the 2 x 2 frame pixels it stands for, so that thin lines
    // of the frame still show.
    constexpr size_t FRAME_SIZE = CELL_SIZE;
    for (int32_t y = 0; y < INSET_SIZE; ++y) {
        for (int32_t x = 0; x < INSET_SIZE; ++x) {
            uint8_t* dst = PixelAt(image, left + INSET_OFFSET + x, top + INSET_OFFSET + y);
            // The frame's rows are stored bottom-up, like the image's.
            const size_t srcTop = FRAME_SIZE - 1 - 2 * static_cast<size_t>(y);
            const size_t srcLeft = 2 * static_cast<size_t>(x);
            for (size_t c = 0; c < 3; ++c) {
                int32_t sum = 0;
                for (size_t dy = 0; dy < 2; ++dy) {
                    for (size_t dx = 0; dx < 2; ++dx) {
                        sum += frame[((srcTop - dy) * FRAME_SIZE + srcLeft + dx) * 3 + c];
                    }
                }
                dst[c] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
}

}  // namespace

void MarkCells(const std::vector<MarkedCell>& cells, CSpriteSheet& sprites, MapImage& image) {
    FrameImage frame{};
    for (const MarkedCell& cell : cells) {
        DrawFrame(cell.other, sprites, frame);
        MarkCell(cell, frame, image);
    }
}
