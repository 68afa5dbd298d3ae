#pragma once
// A map file held in memory: read in one go, then read into a field by the editor's own reader.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "field.h"
#include "map_file.h"

// What a read came to: our own reason as an enum, the system's errno kept beside it (see
// WriteOutcome, write_file.h, for why a pair and not one int).
enum class ReadResult {
    Read,
    SystemError,  // nErrno: the errno of the step that failed (ENOMEM: memory for the bytes)
    TooLarge,     // MAX_MAP_INPUT_BYTES or more
};
struct ReadOutcome {
    ReadResult result = ReadResult::Read;
    int nErrno = 0;  // with SystemError; 0 otherwise
    bool Ok() const { return result == ReadResult::Read; }
};

// Reads the whole file at path into bytes, reusing their capacity: one open, reads until the end,
// one close. Pipes, standard input and devices are read like files, but never more
// than MAX_MAP_INPUT_BYTES of them.
ReadOutcome ReadFileBytes(const char* path, std::vector<uint8_t>& bytes);

// ReadMap over the bytes. On CutShort, nCutOffset is the offset of the byte that ended the read.
// Returns false (and leaves the field cleared) only when memory for the stream ran out.
bool ReadMapBytes(const std::vector<uint8_t>& bytes, Field& field, MapRead& read,
                  size_t& nCutOffset);
