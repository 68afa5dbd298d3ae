/*
 * Compares levels cell by cell at the same position, row after row, so the lists of changes and
 * conflicts come out in reading order without sorting.
 */
#include "map_merge.h"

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

FieldMerge MergeFields(const Field& base, const Field& ours, const Field& theirs) {
    FieldMerge result{};
    // Starting from our side leaves one case below that must write a cell: the one only their side
    // changed.
    result.merged = ours;
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            const auto r = static_cast<size_t>(row);
            const auto c = static_cast<size_t>(col);
            const uint8_t b = base[r][c];
            const uint8_t o = ours[r][c];
            const uint8_t t = theirs[r][c];
            // Tested first: once the sides differ, at most one of them can equal the base, so the
            // next two cases cannot overlap. Base 1 with 2 on both sides counts in nFromBoth; 1 in
            // all three counts nowhere.
            if (o == t) {
                result.nFromBoth += o != b ? 1 : 0;
            } else if (t == b) {
                ++result.nFromOurs;
            } else if (o == b) {
                result.merged[r][c] = t;
                ++result.nFromTheirs;
            } else {
                // All three kinds differ here, as with base 1, ours 2, theirs 3; merged already
                // holds the 2.
                result.conflicts.push_back({col, row, b, o, t});
            }
        }
    }
    return result;
}
