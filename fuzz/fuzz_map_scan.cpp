// Scans any bytes as korridon-map check does and holds the scanner to the editor's reader: the
// same field, the same end, the cut at the same byte. No diagnostic must mean exactly the
// written form; the diagnostics come in file order, the kept ones never more than the cap.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "map_file.h"
#include "map_scan.h"

namespace {

// What the editor's reader makes of the bytes: fmemopen, ReadMap, and the cut's offset.
MapRead EditorRead(const uint8_t* data, size_t size, Field& field, long& nCut) {
    ClearField(field);
    nCut = -1;
    if (size == 0) {
        return MapRead::Whole;  // fmemopen refuses an empty buffer
    }
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (stream == nullptr) {
        __builtin_trap();
    }
    const MapRead read = ReadMap(stream, field);
    if (read == MapRead::CutShort) {
        nCut = std::ftell(stream) - 1;
    }
    std::fclose(stream);
    return read;
}

bool IsWrittenForm(const uint8_t* data, size_t size, const Field& field) {
    if (size != static_cast<size_t>(MAP_FILE_BYTES)) {
        return false;
    }
    for (size_t row = 0; row < field.size(); ++row) {
        const uint8_t* line = data + row * MAP_LINE_BYTES;
        for (size_t col = 0; col < field[row].size(); ++col) {
            if (line[col] != static_cast<uint8_t>(KIND_CHARS[field[row][col]])) {
                return false;
            }
        }
        if (line[FIELD_COLS] != '\r' || line[FIELD_COLS + 1] != '\n') {
            return false;
        }
    }
    return true;
}

void Check(bool bHolds) {
    if (!bHolds) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Field field;
    long nCut = -1;
    const MapRead read = EditorRead(data, size, field, nCut);

    static MapScan scan;  // reused, as check reuses it from file to file
    ScanMap(data, size, MAX_DIAGNOSTICS_KEPT, scan);
    Check(scan.field == field);
    Check(scan.read == read);
    const bool bCut = read == MapRead::CutShort;
    if (bCut) {
        Check(static_cast<long>(scan.nCutOffset) == nCut);
        Check(!scan.diagnostics.empty());
        const MapDiagnostic& last = scan.diagnostics.back();
        Check(last.problem == MapProblem::CutShort);
        Check(static_cast<long>(last.nOffset) == nCut);
        Check(last.nDropped == size - static_cast<size_t>(nCut) - 1);
    }
    Check((scan.nDiagnostics == 0) == IsWrittenForm(data, size, field));
    Check(scan.diagnostics.size() <= MAX_DIAGNOSTICS_KEPT + (bCut ? 1 : 0));
    Check(scan.nDiagnostics >= static_cast<int64_t>(scan.diagnostics.size()));
    size_t nLast = 0;
    for (const MapDiagnostic& d : scan.diagnostics) {
        Check(d.nOffset >= nLast && d.nOffset <= size);
        Check(d.nLine >= 1 && d.nColumn >= 1 && d.nCount >= 0);
        Check(d.problem == MapProblem::CutShort || !bCut || d.nOffset < static_cast<size_t>(nCut));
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
