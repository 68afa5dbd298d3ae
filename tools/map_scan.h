#pragma once
// The diagnostics scanner: walks a map file's bytes as far as the editor's reader took them and
// finds every place where opening and saving in the editor would change the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "map_file.h"

enum class MapProblem {
    CutShort,       // a cell byte outside the grid: it and the rest of the file are not read
    LfOnly,         // LF without CR: a text editor sees a line end, the reader does not
    CrOnly,         // CR without LF
    LowerCase,      // "p" or "c"
    Space,          // reads as empty, written as "-"
    Control,        // ignored bytes below 32 other than CR and the LF of CR LF
    Unknown,        // cell bytes that read as empty
    ShortLine,      // a row ended with fewer than 26 cells
    MissingLines,   // the file ended before its 13th row
    NoLineEnd,      // the file's last row has no line end
    ExtraLineEnd,   // line ends after the 13th row
    ByteOrderMark,  // a UTF-8 byte-order mark at the start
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

// Scans the bytes, given how ReadMap's read of them ended and, on CutShort, the offset of the
// byte that ended it (below nSize). Diagnostics come in file order; a cut-short read ends them with
// its own diagnostic, since nothing after the cut reaches the field.
std::vector<MapDiagnostic> ScanMap(const uint8_t* pData, size_t nSize, MapRead read,
                                   size_t nCutOffset);

// The message after "warning: ".
std::string DiagnosticMessage(const MapDiagnostic& diagnostic);

// "FILE:LINE:COLUMN: warning: MESSAGE\n", with the path's bytes as they are.
std::string FormatDiagnostic(const std::string& path, const MapDiagnostic& diagnostic);
