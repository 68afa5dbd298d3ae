#pragma once
// The level: a 26 × 13 field of cell kinds and the two operations on the whole field.

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int32_t FIELD_COLS = 26;
constexpr int32_t FIELD_ROWS = 13;
constexpr int32_t KIND_COUNT = 7;

// A kind's number is also its frame column in the sprite sheet and its slot in the tool strip.
enum : uint8_t {
    CELL_EMPTY = 0,
    CELL_DOT = 1,
    CELL_P = 2,
    CELL_C = 3,
    CELL_HASH = 4,
    CELL_BANG = 5,
    CELL_DOLLAR = 6,
};

// The character each kind is written as in a map file.
constexpr std::array<char, KIND_COUNT> KIND_CHARS = {'-', '.', 'P', 'C', '#', '!', '$'};

// field[row][col]; rows are stored one after another, so cell (col, row) is byte row × 26 + col.
// Every cell holds a kind from 0 to 6.
using Field = std::array<std::array<uint8_t, FIELD_COLS>, FIELD_ROWS>;
static_assert(sizeof(Field) == size_t{FIELD_COLS} * FIELD_ROWS, "the field is 338 bytes without padding");

// Stores CELL_EMPTY in every cell.
void ClearField(Field& field);

// Floods the four-connected region of CELL_EMPTY cells around (col, row) with CELL_DOT.
// A start outside the field or on a cell that is not empty changes nothing.
void FillFrom(Field& field, int32_t col, int32_t row);

// FillFrom that also counts its calls and deepest nesting, to check the bounds of the recursion.
// Not reentrant: the counts are kept in one place for the whole program.
struct FillStats {
    int32_t nCalls;
    int32_t nMaxDepth;
};
FillStats FillFromCounted(Field& field, int32_t col, int32_t row);
