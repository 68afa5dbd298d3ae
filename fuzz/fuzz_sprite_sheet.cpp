// Loads any bytes as a sprite sheet and draws every frame of it into both editor images.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "compose.h"
#include "sprite_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;  // fmemopen refuses an empty buffer; an empty file is a unit test case
    }
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (stream == nullptr) {
        return 0;
    }
    CSpriteSheet sheet;
    const int32_t result = sheet.LoadFrom(stream);
    std::fclose(stream);
    if (result != 0) {
        if (sheet.m_pPixels != nullptr || sheet.m_nWidth != 0 || sheet.m_nHeight != 0) {
            __builtin_trap();
        }
        return 0;
    }

    static auto map = std::make_unique<MapImage>();
    static auto tools = std::make_unique<ToolImage>();
    // First the whole sheet as Load leaves the frame, then the editor's 16 × 16 frames.
    sheet.SetTarget(MAP_IMAGE_WIDTH, MAP_IMAGE_HEIGHT);
    sheet.Draw(0, 0, map->data());
    sheet.DrawSelected(-3, -5, map->data());
    sheet.SetFrameSize(CELL_SIZE, CELL_SIZE);
    Field field{};
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            field[static_cast<size_t>(row)][static_cast<size_t>(col)] =
                static_cast<uint8_t>((row * FIELD_COLS + col) % KIND_COUNT);
        }
    }
    ComposeFieldImage(field, sheet, *map);
    ComposeToolImage(static_cast<uint8_t>(size % KIND_COUNT), sheet, *tools);
    return 0;
}
