#pragma once
// The diagnostics scanner: reads a map file's bytes by the editor reader's rules and finds every
// place where opening and saving in the editor would change the file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "field.h"
#include "map_file.h"
#include "rules.h"

// The first bytes of a run that a diagnostic names, and the most one keeps.
constexpr size_t MAX_VALUES_SHOWN = 8;

// Lines end at LF, CR LF or a lone CR, as a text editor counts them; lines and columns count
// from 1, columns in bytes. Counts are 64-bit: no input is long enough to wrap them.
struct MapDiagnostic {
    MapProblem problem;
    size_t nOffset;  // the byte the diagnostic points at (the file's size for its end)
    int64_t nLine;
    int64_t nColumn;
    // Bytes in the run, line ends in the series, cells of the short row, rows found, or for
    // CutShort nothing (see nDropped).
    int64_t nCount;
    uint64_t nDropped;  // CutShort: bytes after the one that ended the read
    // Control and Unknown: the first bytes of the run, LowerCase: its one byte.
    std::array<uint8_t, MAX_VALUES_SHOWN> values;
    uint8_t nValues;
    bool bMixed;  // the run holds more than one byte value
};

// The most diagnostics kept of one file, as compilers stop after so many errors: the memory a
// file costs stays the same however many problems it has. The others are only counted.
constexpr size_t MAX_DIAGNOSTICS_KEPT = 100;

// What the scanner makes of a file's bytes. Reused from file to file, it allocates nothing after
// the first.
struct MapScan {
    // The first diagnostics in file order, at most the number asked for, and then the one of a
    // cut-short read, always: nothing after the cut reaches the field.
    std::vector<MapDiagnostic> diagnostics;
    int64_t nDiagnostics = 0;  // all of them, the ones not kept too
    // All of them by kind, so that a caller that leaves some kinds out can count the rest.
    std::array<int64_t, MAP_PROBLEM_COUNT> nByProblem{};
    // The scanner's own read of the bytes, by the editor reader's rules: the field, how the read
    // ended and, on CutShort, the offset of the byte that ended it.
    Field field{};
    MapRead read = MapRead::Whole;
    size_t nCutOffset = 0;
};

// Reads the bytes as the editor's reader does and finds every place where opening and saving in
// the editor would change them, keeping at most nKeep diagnostics (plus the cut one).
void ScanMap(const uint8_t* pData, size_t nSize, size_t nKeep, MapScan& scan);

// The message after "warning: ".
std::string DiagnosticMessage(const MapDiagnostic& diagnostic);

// "FILE:LINE:COLUMN: warning: MESSAGE [RULE]\n", with the path's bytes as they are: the text
// format's line, the severity and the rule's name from BuiltinRules().
std::string FormatDiagnostic(std::string_view path, const MapDiagnostic& diagnostic);
