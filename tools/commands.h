#pragma once
// What korridon-map's commands share: the exit codes, reading a map file with its diagnostics,
// and each command's run on parsed arguments (printing to the given streams, returning the exit
// status), so that tests can call a command without its command line.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "field.h"
#include "map_file.h"
#include "map_scan.h"

constexpr int EXIT_CLEAN = 0;
constexpr int EXIT_FOUND = 1;    // a diagnostic, a file that would change, a refused file
constexpr int EXIT_TROUBLE = 2;  // a usage error, a file that could not be read or written

// What ReadMap makes of a file's bytes, and everything check reports for them. Returns false
// only when memory ran out before the bytes could be read.
bool CheckMapBytes(const std::vector<uint8_t>& bytes, Field& field, MapRead& read,
                   std::vector<MapDiagnostic>& diagnostics);

// Reads one file and checks its bytes as above. When it cannot, says so on err, naming the file,
// and returns false.
bool CheckMapFile(const std::string& path, std::vector<uint8_t>& bytes, Field& field, MapRead& read,
                  std::vector<MapDiagnostic>& diagnostics, std::FILE* err);

int RunCheck(const std::vector<std::string>& files, bool bQuiet, std::FILE* out, std::FILE* err);

struct NormalizeOptions {
    bool bCheck = false;
    bool bForce = false;
};
int RunNormalize(const std::vector<std::string>& files, const NormalizeOptions& options,
                 std::FILE* out, std::FILE* err);

struct RenderOptions {
    std::string map;
    std::string output;   // "-" for the out stream
    std::string sprites;  // empty: ./sprite.bmp, else the sheet installed with the tool
    int32_t nScale = 1;
};
int RunRender(const RenderOptions& options, std::FILE* out, std::FILE* err);
