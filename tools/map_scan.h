#pragma once
// The diagnostics scanner: walks a map file's bytes by the reader's rules and finds every place
// where opening and saving in the editor would change the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "field.h"

enum class MapProblem {
    CutShort,        // a cell byte outside the grid: it and the rest of the file are not read
    LfOnly,          // LF without CR: a text editor sees a line end, the reader does not
    CrOnly,          // CR without LF
    LowerCase,       // "p" or "c"
    Space,           // reads as empty, written as "-"
    Control,         // ignored bytes below 32 other than CR and the LF of CR LF
    Unknown,         // cell bytes that read as empty
    ShortLine,       // a row ended with fewer than 26 cells
    MissingLines,    // the file ended before its 13th row
    NoLineEnd,       // the file's last row has no line end
    ExtraLineEnd,    // line ends after the 13th row
    ByteOrderMark,   // a UTF-8 byte-order mark at the start
    NotWrittenForm,  // the bytes differ from the written form though no other problem was found
};

// Lines end at LF, CR LF or a lone CR, as a text editor counts them; lines and columns count
// from 1, columns in bytes.
struct MapDiagnostic {
    MapProblem problem;
    size_t nOffset;  // the byte the diagnostic points at (the file's size for its end)
    int32_t nLine;
    int32_t nColumn;
    // Bytes in the run, line ends in the series, cells of the short row, rows found, or for
    // CutShort nothing (see nDropped).
    int32_t nCount;
    uint64_t nDropped;            // CutShort: bytes after the one that ended the read
    std::vector<uint8_t> values;  // Control and Unknown: the bytes of the run, LowerCase: one
};

struct MapScan {
    std::vector<MapDiagnostic> diagnostics;
    Field field;  // what the reader makes of the bytes
    bool bCutShort;
    size_t nCutOffset;  // with bCutShort, the byte that ended the read
};

// Scans the bytes; diagnostics come in file order and stop at a cut-short read, since nothing
// after it reaches the field.
MapScan ScanMap(const uint8_t* pData, size_t nSize);

// The place of byte nOffset, counted as in MapDiagnostic.
void LineColumnOf(const uint8_t* pData, size_t nSize, size_t nOffset, int32_t& nLine,
                  int32_t& nColumn);

// The message after "warning: ".
std::string DiagnosticMessage(const MapDiagnostic& diagnostic);

// "FILE:LINE:COLUMN: warning: MESSAGE\n", with the path's bytes as they are.
std::string FormatDiagnostic(const std::string& path, const MapDiagnostic& diagnostic);
