#include <cstring>

#include "commands.h"
#include "map_bytes.h"
#include "texts.h"

std::vector<MapDiagnostic> CheckMapBytes(const std::vector<uint8_t>& bytes, Field& field,
                                         MapRead& read) {
    MapScan scan = ScanMap(bytes.data(), bytes.size());
    std::vector<MapDiagnostic>& diagnostics = scan.diagnostics;
    size_t nCutOffset = 0;
    if (!ReadMapBytes(bytes, field, read, nCutOffset)) {
        // Without a memory stream the scanner's own reading stands in; it follows the same rules.
        field = scan.field;
        read = scan.bCutShort ? MapRead::CutShort : MapRead::Whole;
        nCutOffset = scan.nCutOffset;
    }
    // The editor's reader has the last word on where the read ends.
    if (!diagnostics.empty() && diagnostics.back().problem == MapProblem::CutShort) {
        diagnostics.pop_back();
    }
    if (read == MapRead::CutShort) {
        MapDiagnostic cut{MapProblem::CutShort,          nCutOffset, 1, 1, 1,
                          bytes.size() - nCutOffset - 1, {}};
        LineColumnOf(bytes.data(), bytes.size(), nCutOffset, cut.nLine, cut.nColumn);
        diagnostics.push_back(cut);
    }
    if (diagnostics.empty() && !IsWrittenForm(bytes, field)) {
        diagnostics.push_back(MapDiagnostic{MapProblem::NotWrittenForm, 0, 1, 1, 1, 0, {}});
    }
    return diagnostics;
}

int RunCheck(const std::vector<std::string>& files, bool bQuiet, std::FILE* out, std::FILE* err) {
    int32_t nChecked = 0;
    int32_t nClean = 0;
    int32_t nUnreadable = 0;
    long long nDiagnostics = 0;
    std::vector<uint8_t> bytes;
    Field field{};
    MapRead read = MapRead::Whole;
    for (const std::string& path : files) {
        if (const int e = ReadFileBytes(path.c_str(), bytes); e != 0) {
            std::fprintf(err, "%s: ", TOOL_NAME);
            std::fprintf(err, TEXT_CANNOT_READ, path.c_str(), std::strerror(e));
            ++nUnreadable;
            continue;
        }
        ++nChecked;
        const std::vector<MapDiagnostic> diagnostics = CheckMapBytes(bytes, field, read);
        if (diagnostics.empty()) {
            ++nClean;
        }
        nDiagnostics += static_cast<long long>(diagnostics.size());
        if (!bQuiet) {
            for (const MapDiagnostic& d : diagnostics) {
                std::fputs(FormatDiagnostic(path, d).c_str(), out);
            }
        }
    }
    std::fprintf(out, TEXT_CHECK_SUMMARY, nChecked, nChecked == 1 ? "" : "s", nClean, nDiagnostics,
                 nDiagnostics == 1 ? "" : "s");
    if (nUnreadable > 0) {
        std::fprintf(out, TEXT_CHECK_UNREADABLE, nUnreadable);
    }
    std::fputc('\n', out);
    if (std::fflush(out) != 0) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_WRITE, TEXT_STDOUT_NAME, std::strerror(errno));
        return EXIT_TROUBLE;
    }
    if (nUnreadable > 0) {
        return EXIT_TROUBLE;
    }
    return nDiagnostics > 0 ? EXIT_FOUND : EXIT_CLEAN;
}
