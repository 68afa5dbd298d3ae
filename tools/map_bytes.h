#pragma once
// A map file held in memory: read in one go, then read into a field by the editor's own reader.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "field.h"
#include "map_file.h"

// Reads the whole file at path into bytes: one open, reads until the end, one close.
// Returns 0 or the errno of the step that failed.
int ReadFileBytes(const char* path, std::vector<uint8_t>& bytes);

// ReadMap over the bytes. On CutShort, nCutOffset is the offset of the byte that ended the read.
// Returns false (and leaves the field cleared) only when memory for the stream ran out.
bool ReadMapBytes(const std::vector<uint8_t>& bytes, Field& field, MapRead& read,
                  size_t& nCutOffset);
