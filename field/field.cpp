#include "field.h"

void ClearField(Field& field) {
    for (auto& row : field) {
        row.fill(CELL_EMPTY);
    }
}

namespace {

struct NoCount {
    void Enter(int32_t) {}
};

struct Count {
    FillStats stats{};
    void Enter(int32_t depth) {
        ++stats.nCalls;
        if (depth > stats.nMaxDepth) {
            stats.nMaxDepth = depth;
        }
    }
};

// Plain recursion, right, left, down, up. The nesting is bounded by the field (339 calls at
// most, reached from a corner of an empty field), so it needs no stack of its own.
template <class Counter>
void Fill(Field& field, int32_t col, int32_t row, int32_t depth, Counter& counter) {
    counter.Enter(depth);
    if (col < 0 || col >= FIELD_COLS) {
        return;
    }
    if (row < 0 || row >= FIELD_ROWS) {
        return;
    }
    uint8_t& cell = field[static_cast<size_t>(row)][static_cast<size_t>(col)];
    if (cell != CELL_EMPTY) {
        return;
    }
    cell = CELL_DOT;
    Fill(field, col + 1, row, depth + 1, counter);
    Fill(field, col - 1, row, depth + 1, counter);
    Fill(field, col, row + 1, depth + 1, counter);
    Fill(field, col, row - 1, depth + 1, counter);
}

}  // namespace

void FillFrom(Field& field, int32_t col, int32_t row) {
    NoCount counter;
    Fill(field, col, row, 1, counter);
}

FillStats FillFromCounted(Field& field, int32_t col, int32_t row) {
    Count counter;
    Fill(field, col, row, 1, counter);
    return counter.stats;
}
