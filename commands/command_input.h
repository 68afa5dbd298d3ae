#pragma once
// How korridon-map's commands read their inputs: any file whole (bounded), a map file with the
// diagnostics check reports for it, and a map as the editor would show it.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "field.h"
#include "map_file.h"
#include "map_scan.h"

// Reads one input file (or pipe, or device) whole, up to MAX_MAP_INPUT_BYTES. When it cannot,
// says so on err, naming the file, and returns false.
// pReason, when given, gets why (the text after "cannot read: "); ShownName, when given, makes
// the file's name as the message gives it (escaped beside a report for machines).
bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::FILE* err,
                   std::string* pReason = nullptr,
                   std::string (*ShownName)(std::string_view) = nullptr);

// What ReadMap makes of a file's bytes, and the diagnostics check reports for them: the first
// MAX_DIAGNOSTICS_KEPT, then the cut one if the read was cut short. Returns false only when
// memory ran out before the bytes could be read.
bool CheckMapBytes(const std::vector<uint8_t>& bytes, Field& field, MapRead& read,
                   std::vector<MapDiagnostic>& diagnostics);

// Reads one file and checks its bytes as above. When it cannot, says so on err, naming the file,
// and returns false.
bool CheckMapFile(const std::string& path, std::vector<uint8_t>& bytes, Field& field, MapRead& read,
                  std::vector<MapDiagnostic>& diagnostics, std::FILE* err);

// Reads one file as CheckMapFile does, for a command that goes on with the field the editor would
// show. A file whose read was cut short is still taken, as the editor opens it with a warning:
// its last diagnostic is printed on err, then that the command goes on (szDoing: "rendering") with
// the part that was read. Both name the file as name (git's name of a copy it made, say).
bool ReadMapAsShown(const std::string& path, const std::string& name, Field& field,
                    const char* szDoing, std::FILE* err);
