#pragma once
// Map files: 13 lines of 26 cell characters, each line ended by CR LF, 364 bytes, no header.

#include <cstddef>
#include <cstdio>

#include "field.h"

constexpr int32_t MAP_LINE_BYTES = FIELD_COLS + 2;
constexpr int32_t MAP_FILE_BYTES = MAP_LINE_BYTES * FIELD_ROWS;

// The most the editor and korridon-map read of one map: a file of this many bytes or more is
// refused. A map in the written form is 364 bytes, and even a map full of stray line ends, blanks
// and control bytes that a text editor or a tool left in it stays within a few kilobytes; a
// mebibyte is thousands of maps, so an input that long is no map (a device, a pipe that never
// ends, a file named by mistake). It is small enough that reading and scanning it takes
// milliseconds and bounded memory, and that the editor's window never waits on it.
constexpr size_t MAX_MAP_INPUT_BYTES = size_t{1} << 20;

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

// ReadMap for a stream that may hold anything: reads at most nMaxBytes - 1 bytes. When the read
// has not ended by then and the stream holds another byte, returns false with the field as it
// was; otherwise fills the field and read as ReadMap does, and returns true.
bool ReadMapWithin(std::FILE* stream, size_t nMaxBytes, Field& field, MapRead& read);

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
