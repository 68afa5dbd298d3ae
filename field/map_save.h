#pragma once
// Saving a map file: its written form, written the one safe way every file here is written
// (write_file.h).

#include "field.h"
#include "write_file.h"

// Writes the field in the written form over path, by WriteFileSafely's rules: with pReadFrom
// (StampFile's, before the map was read), the target must still be that file with those bytes,
// else FileChanged. Answers as WriteFileSafely does.
WriteOutcome SaveMapFile(const char* path, const Field& field,
                         const FileOrigin* pReadFrom = nullptr,
                         std::span<const FileIdentity> inputs = {},
                         std::string* pRefusedLink = nullptr);
