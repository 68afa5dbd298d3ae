#pragma once
// Saving a map file: its written form, written the one safe way every file here is written
// (write_file.h).

#include "field.h"
#include "write_file.h"

// The file a map was read from (see FileOrigin).
using MapFileOrigin = FileOrigin;

inline int StampMapFile(const char* path, MapFileOrigin& origin) {
    return StampFile(path, origin);
}

// SaveMapFile's answer when the target is no longer the file the origin names, or no longer
// holds what was read from it.
constexpr int SAVE_FILE_CHANGED = WRITE_FILE_CHANGED;

// Writes the field in the written form over path, by WriteFileSafely's rules: with pReadFrom,
// the target must still be that file with those bytes, else SAVE_FILE_CHANGED. Returns 0,
// SAVE_FILE_CHANGED, another of WriteFileSafely's answers, or the errno of the step that failed.
int SaveMapFile(const char* path, const Field& field, const MapFileOrigin* pReadFrom = nullptr,
                std::span<const FileIdentity> inputs = {}, std::string* pRefusedLink = nullptr);
