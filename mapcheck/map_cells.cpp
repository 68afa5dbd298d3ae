#include "map_cells.h"

void FindCellPlaces(const uint8_t* pData, size_t nSize, CellPlaces& places) {
    std::array<bool, FIELD_ROWS> ended{};
    int32_t col = 0;
    int32_t row = 0;
    int64_t nLine = 1;
    size_t nLineStart = 0;
    auto here = [&nLine, &nLineStart](size_t i) {
        return CellPlace{nLine, static_cast<int64_t>(i - nLineStart) + 1, nLineStart};
    };
    // The cells of the row not reached by then take the place.
    auto endRow = [&places, &ended](int32_t r, int32_t from, const CellPlace& place) {
        for (int32_t c = from; c < FIELD_COLS; ++c) {
            places[static_cast<size_t>(r)][static_cast<size_t>(c)] = place;
        }
        ended[static_cast<size_t>(r)] = true;
    };
    size_t i = 0;
    for (; i < nSize; ++i) {
        const uint8_t b = pData[i];
        if (b == '\r' || b == '\n') {
            if (b == '\r' && row < FIELD_ROWS) {
                endRow(row, col, here(i));
            }
            if (b == '\r') {
                ++row;
                col = 0;
            }
            // A line of text ends after an LF, or after a CR not followed by one.
            if (b == '\n' || i + 1 >= nSize || pData[i + 1] != '\n') {
                ++nLine;
                nLineStart = i + 1;
            }
            continue;
        }
        if (b < 32) {
            continue;
        }
        if (col >= FIELD_COLS || row >= FIELD_ROWS) {
            break;  // the read is cut short here
        }
        places[static_cast<size_t>(row)][static_cast<size_t>(col)] = here(i);
        ++col;
    }
    const CellPlace end = here(i);
    for (int32_t r = 0; r < FIELD_ROWS; ++r) {
        if (!ended[static_cast<size_t>(r)]) {
            endRow(r, r == row ? col : 0, end);
        }
    }
}

void FindFilledCells(const uint8_t* pData, size_t nSize, std::array<uint32_t, FIELD_ROWS>& filled,
                     uint32_t& nEndedRows) {
    filled.fill(0);
    nEndedRows = 0;
    int32_t col = 0;
    int32_t row = 0;
    for (size_t i = 0; i < nSize; ++i) {
        const uint8_t b = pData[i];
        if (b == '\r') {
            if (row < FIELD_ROWS) {
                nEndedRows |= uint32_t{1} << row;
                ++row;
            }
            col = 0;
            continue;
        }
        if (b < 32) {
            continue;
        }
        if (col >= FIELD_COLS || row >= FIELD_ROWS) {
            return;
        }
        filled[static_cast<size_t>(row)] |= uint32_t{1} << col;
        ++col;
    }
}
