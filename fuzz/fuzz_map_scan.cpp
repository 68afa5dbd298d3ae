// Scans any bytes as korridon-map check does and holds the scanner to the editor's reader: the
// same field, the same end, the cut at the same byte. No diagnostic must mean exactly the
// written form; the diagnostics come in file order, the kept ones never more than the cap.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "map_bytes.h"
#include "map_file.h"
#include "map_scan.h"

namespace {

// Exactly what saving the field writes.
bool IsWrittenForm(const uint8_t* data, size_t size, const Field& field) {
    char text[MAP_FILE_BYTES];
    FormatMap(field, text);
    return size == sizeof text && std::memcmp(data, text, sizeof text) == 0;
}

void Check(bool bHolds) {
    if (!bHolds) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // What the editor's reader makes of the bytes, as korridon-map reads them.
    Field field;
    MapRead read = MapRead::Whole;
    size_t nCut = 0;
    Check(ReadMapBytes(std::vector<uint8_t>(data, data + size), field, read, nCut));

    static MapScan scan;  // reused, as check reuses it from file to file
    ScanMap(data, size, MAX_DIAGNOSTICS_KEPT, scan);
    Check(scan.field == field);
    Check(scan.read == read);
    const bool bCut = read == MapRead::CutShort;
    if (bCut) {
        Check(scan.nCutOffset == nCut);
        Check(!scan.diagnostics.empty());
        const MapDiagnostic& last = scan.diagnostics.back();
        Check(last.problem == MapProblem::CutShort);
        Check(last.nOffset == nCut);
        Check(last.nDropped == size - nCut - 1);
    }
    Check((scan.nDiagnostics == 0) == IsWrittenForm(data, size, field));
    Check(scan.diagnostics.size() <= MAX_DIAGNOSTICS_KEPT + (bCut ? 1 : 0));
    Check(scan.nDiagnostics >= static_cast<int64_t>(scan.diagnostics.size()));
    size_t nLast = 0;
    for (const MapDiagnostic& d : scan.diagnostics) {
        Check(d.nOffset >= nLast && d.nOffset <= size);
        Check(d.nLine >= 1 && d.nColumn >= 1 && d.nCount >= 0);
        Check(d.problem == MapProblem::CutShort || !bCut || d.nOffset < nCut);
        nLast = d.nOffset;
        Check(!FormatDiagnostic("m.txt", d).empty());
    }

    // Keeping none changes nothing but what is kept: the count, and the cut, stay.
    static MapScan none;
    ScanMap(data, size, 0, none);
    Check(none.nDiagnostics == scan.nDiagnostics);
    Check(none.diagnostics.size() == (bCut ? 1u : 0u));
    Check(none.field == field);
    return 0;
}
