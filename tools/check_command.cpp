#include <cerrno>
#include <cstring>

#include "commands.h"
#include "map_bytes.h"
#include "texts.h"

bool CheckMapBytes(const std::vector<uint8_t>& bytes, Field& field, MapRead& read,
                   std::vector<MapDiagnostic>& diagnostics) {
    diagnostics.clear();
    // The editor's reader decides the field and where the read ends; the scanner explains it.
    size_t nCutOffset = 0;
    if (!ReadMapBytes(bytes, field, read, nCutOffset)) {
        return false;
    }
    diagnostics = ScanMap(bytes.data(), bytes.size(), read, nCutOffset);
    return true;
}

bool CheckMapFile(const std::string& path, std::vector<uint8_t>& bytes, Field& field, MapRead& read,
                  std::vector<MapDiagnostic>& diagnostics, std::FILE* err) {
    int e = ReadFileBytes(path.c_str(), bytes);
    if (e == 0 && !CheckMapBytes(bytes, field, read, diagnostics)) {
        e = ENOMEM;
    }
    if (e != 0) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_READ, path.c_str(), std::strerror(e));
        return false;
    }
    return true;
}

int RunCheck(const std::vector<std::string>& files, bool bQuiet, std::FILE* out, std::FILE* err) {
    int32_t nChecked = 0;
    int32_t nClean = 0;
    int32_t nUnreadable = 0;
    long long nDiagnostics = 0;
    std::vector<uint8_t> bytes;
    Field field{};
    MapRead read = MapRead::Whole;
    std::vector<MapDiagnostic> diagnostics;
    for (const std::string& path : files) {
        if (!CheckMapFile(path, bytes, field, read, diagnostics, err)) {
            ++nUnreadable;
            continue;
        }
        ++nChecked;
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
