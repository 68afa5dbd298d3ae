#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "command_input.h"
#include "command_texts.h"
#include "map_bytes.h"

static_assert(MAX_MAP_INPUT_BYTES == size_t{1} << 20, "TEXT_TOO_LARGE names the bound");

bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::FILE* err,
                   std::string* pReason, std::string (*ShownName)(std::string_view)) {
    const ReadOutcome e = ReadFileBytes(path.c_str(), bytes);
    if (e.Ok()) {
        return true;
    }
    const bool bTooLarge = e.result == ReadResult::TooLarge;
    if (pReason != nullptr) {
        *pReason = bTooLarge ? TEXT_TOO_LARGE_REASON : std::strerror(e.nErrno);
    }
    const std::string name = ShownName != nullptr ? ShownName(path) : path;
    std::fprintf(err, "%s: ", TOOL_NAME);
    if (bTooLarge) {
        std::fprintf(err, TEXT_TOO_LARGE, name.c_str());
    } else {
        std::fprintf(err, TEXT_CANNOT_READ, name.c_str(), std::strerror(e.nErrno));
    }
    return false;
}

bool CheckMapBytes(const std::vector<uint8_t>& bytes, Field& field, MapRead& read,
                   std::vector<MapDiagnostic>& diagnostics) {
    diagnostics.clear();
    // The editor's reader decides the field and where the read ends; the scanner explains it.
    size_t nCutOffset = 0;
    if (!ReadMapBytes(bytes, field, read, nCutOffset)) {
        return false;
    }
    MapScan scan;
    try {
        ScanMap(bytes.data(), bytes.size(), MAX_DIAGNOSTICS_KEPT, scan);
    } catch (const std::bad_alloc&) {
        return false;
    }
    diagnostics = std::move(scan.diagnostics);
    return true;
}

bool CheckMapFile(const std::string& path, std::vector<uint8_t>& bytes, Field& field, MapRead& read,
                  std::vector<MapDiagnostic>& diagnostics, std::FILE* err) {
    if (!ReadInputFile(path, bytes, err)) {
        return false;
    }
    if (!CheckMapBytes(bytes, field, read, diagnostics)) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_READ, path.c_str(), std::strerror(ENOMEM));
        return false;
    }
    return true;
}

bool ReadMapAsShown(const std::string& path, const std::string& name, Field& field,
                    const char* szDoing, std::FILE* err) {
    std::vector<uint8_t> bytes;
    MapRead read = MapRead::Whole;
    std::vector<MapDiagnostic> diagnostics;
    if (!CheckMapFile(path, bytes, field, read, diagnostics, err)) {
        return false;
    }
    if (read == MapRead::CutShort) {
        std::fputs(FormatDiagnostic(name, diagnostics.back()).c_str(), err);
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_SHOWN_CUT_SHORT, name.c_str(), szDoing);
    }
    return true;
}
