#pragma once
// Levels compared and merged cell by cell: what changed between two fields, how far a map file
// reaches into its field, and the three-way merge of two edits of one field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "field.h"

// One cell that differs between two fields.
struct CellChange {
    int32_t nCol;
    int32_t nRow;
    uint8_t before;
    uint8_t after;
};

// Every cell whose kind differs, row after row, columns left to right in each.
std::vector<CellChange> DiffFields(const Field& before, const Field& after);

// How far a map file's bytes reach into the field by the editor reader's rules. A row is filled
// from the left, so the cells a file gives a kind are the first nCells[row] of each row; the
// reader leaves the others empty without the file saying so.
struct MapReach {
    std::array<int32_t, FIELD_ROWS> nCells{};
    // Where the file first leaves cells unreached: at the line end of a row short of 26 cells, or
    // at the end of the file before the 13th row is full. Line and column count from 1, lines
    // ending at LF, CR LF or a lone CR as the diagnostics count them, columns in bytes.
    bool bWhole = true;
    int64_t nLine = 0;
    int64_t nColumn = 0;
    int32_t nRow = 0;       // the row it was in, from 0; FIELD_ROWS and up never show
    int32_t nRowCells = 0;  // the cells that row holds
    bool bAtEnd = false;    // at the end of the file, not at a line end
};

// Linear in the bytes, nothing allocated. A read cut short (a cell byte outside the grid) is
// followed up to the cut, like the reader; the cut is then where the rows below it are left.
MapReach ReachOfMap(const uint8_t* pData, size_t nSize);

// Every cell of every row reached: a base to merge against everywhere.
MapReach WholeReach();

// A cell that both sides changed, each to a different kind; or, where the base's file does not
// reach, a cell in which the two sides differ.
struct CellConflict {
    int32_t nCol;
    int32_t nRow;
    uint8_t base;
    uint8_t ours;
    uint8_t theirs;
    bool bNoBase;  // the base's file does not reach the cell
};

struct FieldMerge {
    Field merged;  // our kind in every conflicting cell, so that it is always a whole level
    std::vector<CellConflict> conflicts;  // row after row, columns left to right in each
    int32_t nFromOurs = 0;                // cells only our side changed
    int32_t nFromTheirs = 0;              // cells only their side changed
    int32_t nFromBoth = 0;                // cells both sides changed to the same kind
};

// A cell changed on one side takes that side's kind; changed alike on both, that kind; changed
// differently on both, a conflict. Where baseReach says the base's file has no cell (git's empty
// base of a file both sides added), nothing tells which side changed it: sides that differ there
// conflict, sides that agree count as changed alike unless they hold the empty kind.
FieldMerge MergeFields(const Field& base, const Field& ours, const Field& theirs,
                       const MapReach& baseReach = WholeReach());
