#include "map_file.h"

namespace {

constexpr int BYTE_CR = 13;
constexpr int FIRST_CELL_BYTE = 32;

}  // namespace

uint8_t KindOfCellByte(uint8_t byte) {
    switch (byte) {
        case '.':
            return CELL_DOT;
        case 'P':
        case 'p':
            return CELL_P;
        case 'C':
        case 'c':
            return CELL_C;
        case '#':
            return CELL_HASH;
        case '!':
            return CELL_BANG;
        case '$':
            return CELL_DOLLAR;
        default:
            return CELL_EMPTY;
    }
}

MapRead ReadMap(std::FILE* stream, Field& field) {
    ClearField(field);
    int32_t col = 0;
    // Every row from 13 on behaves alike, so the count stops there and never wraps.
    int32_t row = 0;
    for (int c = std::getc(stream); c != EOF; c = std::getc(stream)) {
        if (c == BYTE_CR) {
            col = 0;
            if (row < FIELD_ROWS) {
                ++row;
            }
            continue;
        }
        if (c < FIRST_CELL_BYTE) {
            continue;
        }
        if (col >= FIELD_COLS || row >= FIELD_ROWS) {
            return MapRead::CutShort;
        }
        field[static_cast<size_t>(row)][static_cast<size_t>(col)] =
            KindOfCellByte(static_cast<uint8_t>(c));
        ++col;
    }
    return MapRead::Whole;
}

bool WriteMap(std::FILE* stream, const Field& field) {
    char text[MAP_FILE_BYTES];
    char* out = text;
    for (const auto& row : field) {
        for (uint8_t kind : row) {
            *out++ = KIND_CHARS[kind];
        }
        *out++ = '\r';
        *out++ = '\n';
    }
    // A buffered stream reports a full disk only when it flushes, so the flush is part of the
    // answer.
    const bool bWritten = std::fwrite(text, 1, sizeof text, stream) == sizeof text;
    return bWritten && std::fflush(stream) == 0;
}
