#pragma once
// Map files: 13 lines of 26 cell characters, each line ended by CR LF, 364 bytes, no header.

#include <cstdio>

#include "field.h"

constexpr int32_t MAP_LINE_BYTES = FIELD_COLS + 2;
constexpr int32_t MAP_FILE_BYTES = MAP_LINE_BYTES * FIELD_ROWS;

// How a read ended.
enum class MapRead {
    Whole,     // the end of the stream (or a read error) was reached
    CutShort,  // a cell byte fell outside the grid; it and everything after it was not read
};

// The kind a cell byte (32 to 255) reads as; every byte the table does not list is empty.
uint8_t KindOfCellByte(uint8_t byte);

// Replaces the field by what the stream holds. CR ends a line, other bytes below 32 are ignored,
// every byte from 32 up takes one cell. On CutShort the stream is left just past the byte that
// did not fit. Does not close the stream.
MapRead ReadMap(std::FILE* stream, Field& field);

// The field in the written form: 13 lines of 26 cell characters, each ended by CR LF.
void FormatMap(const Field& field, char (&text)[MAP_FILE_BYTES]);

// Writes the field in the written form, exactly 364 bytes, and flushes the stream. Returns false
// when any byte did not reach the file. Does not close the stream.
bool WriteMap(std::FILE* stream, const Field& field);

// Opens a regular file (a map, the sprite sheet) for reading without ever blocking: a FIFO, a
// device or a folder is refused (errno EINVAL or EISDIR) before a byte is read, since none of them
// is a map or a picture and reading one could wait or run forever. Returns null with errno set
// when the file cannot be read; with pSize, also gives the file's size.
std::FILE* OpenRegularFile(const char* path, uint64_t* pSize = nullptr);
