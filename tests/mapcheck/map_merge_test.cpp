// The cell comparison and the three-way merge, on fields built in code.

#include "map_merge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "map_scan.h"
#include "scratch_folder.h"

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

// The bytes of the sample field in the written form with the line ends given, then edited.
std::string Text(const std::string& lineEnd = "\r\n") {
    const Bytes bytes = WrittenBytes(SampleField(), lineEnd);
    return {bytes.begin(), bytes.end()};
}

struct ReachCase {
    const char* what;
    std::string text;
    bool bWhole;
    int64_t nLine;  // where the gap shows, from 1
    int64_t nColumn;
    int32_t nRow;  // the row left short and the cells it holds
    int32_t nRowCells;
    bool bAtEnd;
};

// Each way a file can leave cells unreached, and the whole forms beside them; where the scanner
// says the same thing (a short line, missing lines), it must name the same place.
TEST(ReachOfMap, FindsTheFirstCellNoByteReaches) {
    const std::string line(26, '-');
    const std::string whole = Text();
    const std::vector<ReachCase> cases = {
        {"written form", whole, true, 0, 0, 0, 0, false},
        {"no last line end", whole.substr(0, whole.size() - 2), true, 0, 0, 0, 0, false},
        {"CR-only ends, a tab, line ends after", Text("\r") + "\t\r\r", true, 0, 0, 0, 0, false},
        {"empty", "", false, 1, 1, 0, 0, true},
        {"control bytes only", "\n\t\n", false, 3, 1, 0, 0, true},
        {"12 lines", whole.substr(0, 12 * 28), false, 13, 1, 12, 0, true},
        {"12 lines and a short 13th", whole.substr(0, 12 * 28 + 5), false, 13, 6, 12, 5, true},
        {"last line short, ended", whole.substr(0, 12 * 28 + 5) + "\r\n", false, 13, 6, 12, 5,
         false},
        {"one line", line + "\r\n", false, 2, 1, 1, 0, true},
        {"one line without its end", line, false, 1, 27, 0, 26, true},
        {"short line in the middle", whole.substr(0, 4 * 28 + 20) + whole.substr(4 * 28 + 26),
         false, 5, 21, 4, 20, false},
        {"empty line", whole.substr(0, 3 * 28) + "\r\n" + whole.substr(4 * 28), false, 4, 1, 3, 0,
         false},
        {"short line, CR-only ends", Text("\r").substr(0, 27 + 10) + "\r" + Text("\r").substr(27),
         false, 2, 11, 1, 10, false},
        {"short line, LF inside", whole.substr(0, 28 + 4) + "\n\r\n" + whole.substr(2 * 28), false,
         3, 1, 1, 4, false},
        {"LF-only line ends: cut after row 1", Text("\n"), false, 2, 1, 0, 26, false},
    };
    MapScan scan;
    for (const ReachCase& c : cases) {
        const auto* pData = reinterpret_cast<const uint8_t*>(c.text.data());
        const MapReach reach = ReachOfMap(pData, c.text.size());
        EXPECT_EQ(reach.bWhole, c.bWhole) << c.what;
        if (c.bWhole) {
            EXPECT_EQ(reach.nCells, WholeReach().nCells) << c.what;
            continue;
        }
        EXPECT_EQ(reach.nLine, c.nLine) << c.what;
        EXPECT_EQ(reach.nColumn, c.nColumn) << c.what;
        EXPECT_EQ(reach.nRow, c.nRow) << c.what;
        EXPECT_EQ(reach.nRowCells, c.nRowCells) << c.what;
        EXPECT_EQ(reach.bAtEnd, c.bAtEnd) << c.what;
        if (c.nRow < FIELD_ROWS) {
            EXPECT_EQ(reach.nCells[static_cast<size_t>(c.nRow)], c.nRowCells) << c.what;
        }

        ScanMap(pData, c.text.size(), MAX_DIAGNOSTICS_KEPT, scan);
        const auto d = std::find_if(scan.diagnostics.begin(), scan.diagnostics.end(), [](auto& x) {
            return x.problem == MapProblem::ShortLine || x.problem == MapProblem::MissingLines;
        });
        if (scan.read == MapRead::Whole) {
            ASSERT_NE(d, scan.diagnostics.end()) << c.what;
        }
        if (d != scan.diagnostics.end()) {
            EXPECT_EQ(d->nLine, c.nLine) << c.what;
            EXPECT_EQ(d->nColumn, c.nColumn) << c.what;
        }
    }
}

// Where the base's file has no cell, nothing tells which side changed it.
TEST(MergeFields, CellsTheBaseDoesNotReachConflictWhereTheSidesDiffer) {
    const Field base{};  // what the reader makes of an empty file
    Field ours = SampleField();
    Field theirs = SampleField();
    Set(ours, 4, 2, CELL_EMPTY);
    Set(theirs, 4, 2, CELL_HASH);
    Set(ours, 25, 12, CELL_DOT);
    Set(theirs, 25, 12, CELL_EMPTY);
    MapReach none{};  // an empty base
    FieldMerge m = MergeFields(base, ours, theirs, none);
    ASSERT_EQ(m.conflicts.size(), 2u);
    EXPECT_EQ(m.conflicts[0].nCol, 4);
    EXPECT_EQ(m.conflicts[0].nRow, 2);
    EXPECT_TRUE(m.conflicts[0].bNoBase);
    EXPECT_EQ(m.conflicts[1].nCol, 25);
    EXPECT_EQ(m.merged, ours);
    EXPECT_EQ(m.nFromOurs + m.nFromTheirs, 0);
    // The cells the sides agree on count as changed alike where they hold a kind.
    int32_t nKinds = 0;
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int32_t col = 0; col < FIELD_COLS; ++col) {
            const auto r = static_cast<size_t>(row);
            const auto c = static_cast<size_t>(col);
            nKinds += ours[r][c] == theirs[r][c] && ours[r][c] != CELL_EMPTY ? 1 : 0;
        }
    }
    EXPECT_EQ(m.nFromBoth, nKinds);

    // A base that reaches row 2 up to column 4: (4, 2) has no base, the last cell has one.
    MapReach part = WholeReach();
    part.nCells[2] = 4;
    Field partBase = SampleField();
    Set(partBase, 4, 2, CELL_EMPTY);
    Set(partBase, 25, 12, CELL_EMPTY);
    m = MergeFields(partBase, ours, theirs, part);
    ASSERT_EQ(m.conflicts.size(), 1u);
    EXPECT_TRUE(m.conflicts[0].bNoBase);
    EXPECT_EQ(m.conflicts[0].nCol, 4);
    EXPECT_EQ(m.nFromOurs, 1);  // the last cell: only ours changed it
    EXPECT_EQ(m.merged, ours);
}

}  // namespace
