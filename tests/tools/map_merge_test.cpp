// The cell comparison and the three-way merge, on fields built in code.

#include "map_merge.h"

#include <gtest/gtest.h>

#include "tool_test_support.h"

namespace {

void Set(Field& field, int32_t col, int32_t row, uint8_t kind) {
    field[static_cast<size_t>(row)][static_cast<size_t>(col)] = kind;
}

TEST(DiffFields, ListsChangedCellsRowByRow) {
    const Field before = SampleField();
    EXPECT_TRUE(DiffFields(before, before).empty());

    Field after = before;
    Set(after, 25, 12, static_cast<uint8_t>((before[12][25] + 1) % KIND_COUNT));
    Set(after, 3, 0, static_cast<uint8_t>((before[0][3] + 2) % KIND_COUNT));
    Set(after, 0, 12, static_cast<uint8_t>((before[12][0] + 3) % KIND_COUNT));
    const std::vector<CellChange> changes = DiffFields(before, after);
    ASSERT_EQ(changes.size(), 3u);
    const int32_t expected[3][2] = {{3, 0}, {0, 12}, {25, 12}};
    for (size_t i = 0; i < 3; ++i) {
        const CellChange& c = changes[i];
        EXPECT_EQ(c.nCol, expected[i][0]);
        EXPECT_EQ(c.nRow, expected[i][1]);
        EXPECT_EQ(c.before, before[static_cast<size_t>(c.nRow)][static_cast<size_t>(c.nCol)]);
        EXPECT_EQ(c.after, after[static_cast<size_t>(c.nRow)][static_cast<size_t>(c.nCol)]);
        EXPECT_NE(c.before, c.after);
    }
}

struct CellCase {
    uint8_t base;
    uint8_t ours;
    uint8_t theirs;
    uint8_t merged;
    bool bConflict;
};

// Every way one cell can go, at a corner and in the middle, so that no index is swapped.
TEST(MergeFields, EachCellByTheThreeWayRule) {
    const std::vector<CellCase> cases = {
        {CELL_EMPTY, CELL_EMPTY, CELL_EMPTY, CELL_EMPTY, false},  // untouched
        {CELL_EMPTY, CELL_HASH, CELL_EMPTY, CELL_HASH, false},    // ours only
        {CELL_EMPTY, CELL_EMPTY, CELL_BANG, CELL_BANG, false},    // theirs only
        {CELL_P, CELL_C, CELL_C, CELL_C, false},                  // both alike
        {CELL_P, CELL_EMPTY, CELL_EMPTY, CELL_EMPTY, false},      // both erased
        {CELL_P, CELL_C, CELL_DOLLAR, CELL_C, true},              // both, differently
        {CELL_P, CELL_EMPTY, CELL_DOT, CELL_EMPTY, true},         // erased against changed
    };
    for (const auto& [col, row] : {std::pair{0, 0}, std::pair{25, 12}, std::pair{7, 4}}) {
        for (const CellCase& c : cases) {
            Field base = SampleField();
            Field ours = base;
            Field theirs = base;
            Set(base, col, row, c.base);
            Set(ours, col, row, c.ours);
            Set(theirs, col, row, c.theirs);
            const FieldMerge m = MergeFields(base, ours, theirs);
            Field expected = SampleField();
            Set(expected, col, row, c.merged);
            EXPECT_EQ(m.merged, expected) << col << "," << row << " base " << int{c.base};
            ASSERT_EQ(m.conflicts.size(), c.bConflict ? 1u : 0u);
            if (c.bConflict) {
                const CellConflict& k = m.conflicts[0];
                EXPECT_EQ(k.nCol, col);
                EXPECT_EQ(k.nRow, row);
                EXPECT_EQ(k.base, c.base);
                EXPECT_EQ(k.ours, c.ours);
                EXPECT_EQ(k.theirs, c.theirs);
            }
        }
    }
}

// Two designers in the same row: the line merge of a text tool would conflict, the cells do not.
TEST(MergeFields, EditsToOneRowMergeAndAreCounted) {
    const Field base{};
    Field ours = base;
    Field theirs = base;
    Set(ours, 2, 6, CELL_P);
    Set(ours, 9, 6, CELL_HASH);
    Set(theirs, 20, 6, CELL_DOLLAR);
    Set(ours, 0, 1, CELL_C);
    Set(theirs, 0, 1, CELL_C);
    const FieldMerge m = MergeFields(base, ours, theirs);
    EXPECT_TRUE(m.conflicts.empty());
    Field expected = ours;
    Set(expected, 20, 6, CELL_DOLLAR);
    EXPECT_EQ(m.merged, expected);
    EXPECT_EQ(m.nFromOurs, 2);
    EXPECT_EQ(m.nFromTheirs, 1);
    EXPECT_EQ(m.nFromBoth, 1);

    // Conflicts come row by row, left to right.
    Set(theirs, 9, 6, CELL_BANG);
    Set(theirs, 2, 6, CELL_C);
    Set(theirs, 5, 0, CELL_DOT);
    Set(ours, 5, 0, CELL_P);
    const FieldMerge c = MergeFields(base, ours, theirs);
    ASSERT_EQ(c.conflicts.size(), 3u);
    EXPECT_EQ(c.conflicts[0].nCol, 5);
    EXPECT_EQ(c.conflicts[1].nCol, 2);
    EXPECT_EQ(c.conflicts[2].nCol, 9);
    EXPECT_EQ(c.merged, [&] {
        Field f = ours;
        Set(f, 20, 6, CELL_DOLLAR);
        return f;
    }());
}

}  // namespace
