#include "compose.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// The same band written from registers: a row of the grid repeats every 48 bytes (one cell), so
// each row is 26 runs of three 16-byte stores and nothing is read.
void LayGridBand(uint8_t* out) {
    const __m128i white = _mm_set1_epi8(static_cast<char>(WHITE));
    const __m128i first =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&GRID_BAND[MAP_ROW_BYTES]));
    const __m128i zero = _mm_setzero_si128();
    for (size_t x = 0; x < MAP_ROW_BYTES; x += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), white);
    }
    for (size_t m = 1; m < CELL_SIZE; ++m) {
        uint8_t* row = out + m * MAP_ROW_BYTES;
        for (size_t x = 0; x < MAP_ROW_BYTES; x += 48) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), first);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 16), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 32), zero);
        }
    }
}
#else
void LayGridBand(uint8_t* out) {
    std::memcpy(out, GRID_BAND.data(), BAND_BYTES);
}
#endif

}  // namespace

void ComposeFieldImage(const Field& field, CSpriteSheet& sprites, MapImage& image) {
    // Black with the grid, a band of cells at a time, every byte written once.
    static_assert(BAND_BYTES * FIELD_ROWS == std::tuple_size_v<MapImage>);
    static_assert(MAP_ROW_BYTES % 48 == 0 && CELL_SIZE * 3 == 48);
    for (size_t band = 0; band < FIELD_ROWS; ++band) {
        LayGridBand(image.data() + band * BAND_BYTES);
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
