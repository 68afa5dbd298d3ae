#include "map_merge.h"

namespace {

constexpr uint8_t BYTE_LF = 10;
constexpr uint8_t BYTE_CR = 13;
constexpr uint8_t FIRST_CELL_BYTE = 32;

}  // namespace

MapReach ReachOfMap(const uint8_t* pData, size_t nSize) {
    MapReach reach{};
    int32_t nCol = 0;
    int32_t nRow = 0;  // stops at 13, as in the reader
    int64_t nLine = 1;
    size_t nLineStart = 0;
    auto gap = [&](size_t nOffset) {
        if (reach.bWhole) {
            reach.bAtEnd = nOffset == nSize;
            reach.bWhole = false;
            reach.nLine = nLine;
            reach.nColumn = static_cast<int64_t>(nOffset - nLineStart) + 1;
            reach.nRow = nRow;
            reach.nRowCells = nCol;
        }
    };
    for (size_t i = 0; i < nSize; ++i) {
        const uint8_t byte = pData[i];
        if (byte == BYTE_CR) {
            if (nRow < FIELD_ROWS) {
                if (nCol < FIELD_COLS) {
                    gap(i);
                }
                ++nRow;
            }
            nCol = 0;
            if (i + 1 < nSize && pData[i + 1] == BYTE_LF) {
                ++i;
            }
            ++nLine;
            nLineStart = i + 1;
        } else if (byte == BYTE_LF) {
            ++nLine;
            nLineStart = i + 1;
        } else if (byte >= FIRST_CELL_BYTE) {
            if (nCol >= FIELD_COLS || nRow >= FIELD_ROWS) {
                // The reader stops here; the rows below this full one, if any, stay unreached.
                if (nRow < FIELD_ROWS - 1) {
                    gap(i);
                }
                return reach;
            }
            reach.nCells[static_cast<size_t>(nRow)] = ++nCol;
        }
    }
    // A last row of 26 cells needs no line end.
    if (nRow < FIELD_ROWS && (nRow < FIELD_ROWS - 1 || nCol < FIELD_COLS)) {
        gap(nSize);
    }
    return reach;
}

MapReach WholeReach() {
    MapReach reach{};
    reach.nCells.fill(FIELD_COLS);
    return reach;
}

std::vector<CellChange> DiffFields(const Field& before, const Field& after) {
    std::vector<CellChange> changes;
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            const uint8_t was = before[static_cast<size_t>(row)][static_cast<size_t>(col)];
            const uint8_t now = after[static_cast<size_t>(row)][static_cast<size_t>(col)];
            if (was != now) {
                changes.push_back({col, row, was, now});
            }
        }
    }
    return changes;
}

FieldMerge MergeFields(const Field& base, const Field& ours, const Field& theirs,
                       const MapReach& baseReach) {
    FieldMerge result{};
    result.merged = ours;
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            const auto r = static_cast<size_t>(row);
            const auto c = static_cast<size_t>(col);
            const uint8_t b = base[r][c];
            const uint8_t o = ours[r][c];
            const uint8_t t = theirs[r][c];
            const bool bNoBase = col >= baseReach.nCells[r];
            if (o == t) {
                result.nFromBoth += o != b ? 1 : 0;
            } else if (bNoBase) {
                result.conflicts.push_back({col, row, b, o, t, true});
            } else if (t == b) {
                ++result.nFromOurs;
            } else if (o == b) {
                result.merged[r][c] = t;
                ++result.nFromTheirs;
            } else {
                result.conflicts.push_back({col, row, b, o, t, false});
            }
        }
    }
    return result;
}
