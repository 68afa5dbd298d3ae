#pragma once
// Where a command's output goes: a file named by the user, or standard output for "-".

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "field.h"
#include "map_save.h"

// Writes bytes to output ("-" is the out stream). A regular file (or a symbolic link's target) is
// replaced the safe way: a new file beside it, synced, renamed over it, so that it keeps its old
// content on any failure and nothing is left behind; a new file gets the umask's permissions,
// an existing one keeps its own. Anything else (a FIFO, a device, /dev/stdout) is written
// directly and never removed. On failure says so on err, naming the output, and returns
// EXIT_TROUBLE; otherwise EXIT_CLEAN.
int WriteOutputFile(const std::vector<uint8_t>& bytes, const std::string& output, std::FILE* out,
                    std::FILE* err);

// Saves field into path as the editor saves it, replacing only the file pOrigin says was read
// (when given). On failure says so on err and returns EXIT_TROUBLE; otherwise EXIT_CLEAN.
int SaveMapTo(const std::string& path, const Field& field, const MapFileOrigin* pOrigin,
              std::FILE* err);

// SaveMapTo, or for "-" the map's written form on out.
int SaveMapOutput(const std::string& target, const Field& field, const MapFileOrigin* pOrigin,
                  std::FILE* out, std::FILE* err);

// Flushes standard output (out), saying on err when it cannot be written. EXIT_CLEAN or
// EXIT_TROUBLE.
int FlushOut(std::FILE* out, std::FILE* err);
