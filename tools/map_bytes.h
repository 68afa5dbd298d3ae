#pragma once
// A map file held in memory: read in one go, read into a field by the editor's own reader, and
// compared with the written form the editor saves.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "field.h"
#include "map_file.h"

// Reads the whole file at path into bytes: one open, reads until the end, one close.
// Returns 0 or the errno of the step that failed.
int ReadFileBytes(const char* path, std::vector<uint8_t>& bytes);

// ReadMap over the bytes. On CutShort, nCutOffset is the offset of the byte that ended the read.
// Returns false (and leaves the field cleared) only when no memory stream could be opened.
bool ReadMapBytes(const std::vector<uint8_t>& bytes, Field& field, MapRead& read,
                  size_t& nCutOffset);

// What WriteMap produces for the field. Returns false when the memory stream failed.
bool WrittenForm(const Field& field, std::array<uint8_t, MAP_FILE_BYTES>& text);

// Whether the bytes are exactly the written form of the field.
bool IsWrittenForm(const std::vector<uint8_t>& bytes, const Field& field);
