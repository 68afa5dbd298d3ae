#pragma once
// Levels compared and merged cell by cell: what changed between two fields, and the three-way
// merge of two edits of one field.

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

// A cell that both sides changed, each to a different kind.
struct CellConflict {
    int32_t nCol;
    int32_t nRow;
    uint8_t base;
    uint8_t ours;
    uint8_t theirs;
};

struct FieldMerge {
    Field merged;  // our kind in every conflicting cell, so that it is always a whole level
    std::vector<CellConflict> conflicts;  // row after row, columns left to right in each
    int32_t nFromOurs = 0;                // cells only our side changed
    int32_t nFromTheirs = 0;              // cells only their side changed
    int32_t nFromBoth = 0;                // cells both sides changed to the same kind
};

// A cell changed on one side takes that side's kind; changed alike on both, that kind; changed
// differently on both, a conflict.
FieldMerge MergeFields(const Field& base, const Field& ours, const Field& theirs);
