#pragma once
// Where a command's output goes: a file named by the user, or standard output for "-". Every
// file is written by WriteFileSafely (write_file.h); these say on err what went wrong.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "field.h"
#include "map_save.h"

// The identities of the files a command reads, which its outputs must not be ("-" and files
// that are not there are left out).
std::vector<FileIdentity> InputIdentities(const std::vector<std::string>& paths);

// True, having said so on err, when output is now one of inputs (for a command that checks before
// it writes anything; the write checks again). bSave: the map commands' "cannot save".
bool RefusedAsInput(const std::string& output, std::span<const FileIdentity> inputs, bool bSave,
                    std::FILE* err);

// Writes bytes to output ("-" is the out stream; so is a name for the file it already writes,
// such as /dev/stdout). A regular file is replaced the safe way; a FIFO or a device is written
// directly and never removed. An output that is one of inputs is refused. On failure says so on
// err, naming the output, and returns EXIT_TROUBLE; otherwise EXIT_CLEAN.
int WriteOutputFile(const std::vector<uint8_t>& bytes, const std::string& output, std::FILE* out,
                    std::FILE* err, std::span<const FileIdentity> inputs = {});

// Saves field into path as the editor saves it, replacing only the file pOrigin says was read
// (when given). On failure says so on err and returns EXIT_TROUBLE; otherwise EXIT_CLEAN.
int SaveMapTo(const std::string& path, const Field& field, const FileOrigin* pOrigin,
              std::FILE* err, std::span<const FileIdentity> inputs = {});

// SaveMapTo, or for "-" the map's written form on out.
int SaveMapOutput(const std::string& target, const Field& field, const FileOrigin* pOrigin,
                  std::FILE* out, std::FILE* err, std::span<const FileIdentity> inputs = {});

// Flushes standard output (out), saying on err when it cannot be written. EXIT_CLEAN or
// EXIT_TROUBLE.
int FlushOut(std::FILE* out, std::FILE* err);
