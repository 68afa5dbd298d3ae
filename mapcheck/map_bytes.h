#pragma once
// A map file held in memory: read in one go, then read into a field by the editor's own reader.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "field.h"
#include "map_file.h"

// ReadFileBytes's answer for an input of MAX_MAP_INPUT_BYTES or more.
constexpr int READ_TOO_LARGE = -1;

// Reads the whole file at path into bytes, reusing their capacity: one open, reads until the end,
// one close. Pipes, standard input and devices are read like files, but never more
// than MAX_MAP_INPUT_BYTES of them. Returns 0, READ_TOO_LARGE, or the errno of the step that
// failed (ENOMEM when memory for the bytes ran out).
int ReadFileBytes(const char* path, std::vector<uint8_t>& bytes);

// ReadMap over the bytes. On CutShort, nCutOffset is the offset of the byte that ended the read.
// Returns false (and leaves the field cleared) only when memory for the stream ran out.
bool ReadMapBytes(const std::vector<uint8_t>& bytes, Field& field, MapRead& read,
                  size_t& nCutOffset);
