#include "field.h"

void ClearField(Field& field) {
    for (auto& row : field) {
        row.fill(CELL_EMPTY);
    }
}

namespace {

// What a fill tells about itself. The editor's fill tells nothing; its calls carry only the
// field and the two coordinates.
struct NoCount {
    static void Enter() {}
    static void Leave() {}
};

struct Count {
    static inline FillStats s_stats{};
    static inline int32_t s_nDepth = 0;
    static void Enter() {
        ++s_stats.nCalls;
        if (++s_nDepth > s_stats.nMaxDepth) {
            s_stats.nMaxDepth = s_nDepth;
        }
    }
    static void Leave() { --s_nDepth; }
};

template <class Counter>
struct CallScope {
    CallScope() { Counter::Enter(); }
    ~CallScope() { Counter::Leave(); }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

// Plain recursion, right, left, down, up. The nesting is bounded by the field (339 calls at
// most, reached from a corner of an empty field), so it needs no stack of its own.
template <class Counter>
void Fill(Field& field, int32_t col, int32_t row) {
    const CallScope<Counter> scope;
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
    Fill<Counter>(field, col + 1, row);
    Fill<Counter>(field, col - 1, row);
    Fill<Counter>(field, col, row + 1);
    Fill<Counter>(field, col, row - 1);
}

}  // namespace

void FillFrom(Field& field, int32_t col, int32_t row) {
    Fill<NoCount>(field, col, row);
}

FillStats FillFromCounted(Field& field, int32_t col, int32_t row) {
    Count::s_stats = {};
    Count::s_nDepth = 0;
    Fill<Count>(field, col, row);
    return Count::s_stats;
}
