#include "field.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

// A field drawn as 13 strings of 26 characters, '#' a wall and '-' empty.
Field FieldFrom(const char* const (&rows)[FIELD_ROWS]) {
    Field field{};
    for (int r = 0; r < FIELD_ROWS; ++r) {
        const std::string line = rows[r];
        EXPECT_EQ(line.size(), static_cast<size_t>(FIELD_COLS)) << "row " << r;
        for (int c = 0; c < FIELD_COLS && static_cast<size_t>(c) < line.size(); ++c) {
            field[r][c] = line[static_cast<size_t>(c)] == '#' ? CELL_HASH : CELL_EMPTY;
        }
    }
    return field;
}

std::string Picture(const Field& field) {
    std::string out;
    for (const auto& row : field) {
        for (uint8_t kind : row) {
            out += KIND_CHARS[kind];
        }
        out += '\n';
    }
    return out;
}

TEST(ClearField, EmptiesEveryCell) {
    Field field;
    for (auto& row : field) {
        row.fill(CELL_DOLLAR);
    }
    ClearField(field);
    EXPECT_EQ(CountKind(field, CELL_EMPTY), FIELD_COLS * FIELD_ROWS);
}

TEST(FillFrom, FillsAnEmptyFieldFromEveryStart) {
    for (int row = 0; row < FIELD_ROWS; ++row) {
        for (int col = 0; col < FIELD_COLS; ++col) {
            Field field{};
            FillFrom(field, col, row);
            ASSERT_EQ(CountKind(field, CELL_DOT), FIELD_COLS * FIELD_ROWS) << col << "," << row;
        }
    }
}

// From a corner the fill runs as one chain through all 338 cells, one frame deeper per cell, and
// every filled cell tries its four neighbours once.
TEST(FillFrom, CornerChainNests339Deep) {
    Field field{};
    const FillStats stats = FillFromCounted(field, 0, 0);
    EXPECT_EQ(stats.nMaxDepth, 339);
    EXPECT_EQ(stats.nCalls, 1 + 4 * 338);
    EXPECT_EQ(CountKind(field, CELL_DOT), 338);
}

TEST(FillFrom, StartsOutsideOrOnNonEmptyCellsChangeNothing) {
    const struct {
        int col, row;
    } outside[] = {{-1, 0}, {26, 0}, {0, -1}, {0, 13}, {INT32_MIN, INT32_MAX}};
    for (const auto& start : outside) {
        Field field{};
        FillFrom(field, start.col, start.row);
        EXPECT_EQ(CountKind(field, CELL_EMPTY), 338) << start.col << "," << start.row;
    }
    for (uint8_t kind = CELL_DOT; kind <= CELL_DOLLAR; ++kind) {
        Field field{};
        field[5][5] = kind;
        FillFrom(field, 5, 5);
        EXPECT_EQ(field[5][5], kind);
        EXPECT_EQ(CountKind(field, CELL_EMPTY), 337) << int{kind};
    }
}

const char* const RING[FIELD_ROWS] = {
    "--------------------------",  //
    "--######------------------",  //
    "--#----#------------------",  //
    "--#----#------------------",  //
    "--######------------------",  //
    "--------------------------",  //
    "--------------------------",  //
    "--------------------------",  //
    "--------------------------",  //
    "--------------------------",  //
    "--------------------------",  //
    "--------------------------",  //
    "--------------------------",  //
};

TEST(FillFrom, RingFromInsideFillsOnlyTheInside) {
    Field field = FieldFrom(RING);
    FillFrom(field, 4, 2);
    EXPECT_EQ(CountKind(field, CELL_DOT), 8);
    EXPECT_EQ(field[2][3], CELL_DOT);
    EXPECT_EQ(field[3][6], CELL_DOT);
    EXPECT_EQ(field[0][0], CELL_EMPTY);
}

TEST(FillFrom, RingFromOutsideLeavesTheInsideEmpty) {
    Field field = FieldFrom(RING);
    FillFrom(field, 25, 12);
    EXPECT_EQ(CountKind(field, CELL_DOT), 338 - 16 - 8);
    EXPECT_EQ(field[2][3], CELL_EMPTY);
    EXPECT_EQ(field[3][6], CELL_EMPTY);
}

TEST(FillFrom, EarlierFillsAndCornersStopIt) {
    // Two regions that touch only at a corner (rows 0-1), and a column of dots from an earlier
    // fill (col 20) that a second fill must not pass.
    Field field = FieldFrom({
        "-#------------------------",  //
        "#-------------------------",  //
        "--------------------------",  //
        "--------------------------",  //
        "--------------------------",  //
        "--------------------------",  //
        "--------------------------",  //
        "--------------------------",  //
        "--------------------------",  //
        "--------------------------",  //
        "--------------------------",  //
        "--------------------------",  //
        "--------------------------",  //
    });
    for (auto& row : field) {
        row[20] = CELL_DOT;
    }
    FillFrom(field, 0, 0);
    EXPECT_EQ(field[0][0], CELL_DOT);
    EXPECT_EQ(CountKind(field, CELL_DOT), 13 + 1);
    FillFrom(field, 5, 5);
    EXPECT_EQ(field[5][25], CELL_EMPTY) << Picture(field);
    EXPECT_EQ(field[5][19], CELL_DOT);
}

TEST(FillFrom, EdgesDoNotWrap) {
    // A wall down column 1 and across row 1 closes the top-left cell; a fill from there must not
    // leak through the left edge to column 25 or the top edge to row 12.
    Field field{};
    for (int r = 0; r < FIELD_ROWS; ++r) {
        field[r][1] = CELL_HASH;
    }
    field[1][0] = CELL_HASH;
    FillFrom(field, 0, 0);
    EXPECT_EQ(CountKind(field, CELL_DOT), 1);
    EXPECT_EQ(field[0][25], CELL_EMPTY);
    EXPECT_EQ(field[12][0], CELL_EMPTY);
}

}  // namespace
