#pragma once
// Where each cell of the field stands in a map file's bytes, so that a finding about a cell
// points at the byte it was read from.

#include <array>
#include <cstddef>
#include <cstdint>

#include "field.h"

// A place in the file as the diagnostics count it: lines end at LF, CR LF or a lone CR; line
// and column from 1, the column in bytes.
struct CellPlace {
    int64_t nLine = 1;
    int64_t nColumn = 1;
    size_t nLineStart = 0;  // the offset of the line's first byte
};

using CellPlaces = std::array<std::array<CellPlace, FIELD_COLS>, FIELD_ROWS>;

// Reads the bytes by the editor reader's rules and gives each cell the place of the byte that
// filled it. A cell that no byte reached is placed where its row ended: at the line end that
// ended it, else where the read ended (the end of the file, or the byte that cut it short).
void FindCellPlaces(const uint8_t* pData, size_t nSize, CellPlaces& places);

// Which cells a byte filled (bit c of word r for cell (c, r)) and which rows ended at a line
// end (bit r), by the same rules, in one pass that keeps no places.
void FindFilledCells(const uint8_t* pData, size_t nSize, std::array<uint32_t, FIELD_ROWS>& filled,
                     uint32_t& nEndedRows);
