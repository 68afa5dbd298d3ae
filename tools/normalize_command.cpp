#include <algorithm>
#include <cerrno>
#include <cstring>

#include "commands.h"
#include "map_bytes.h"
#include "map_save.h"
#include "texts.h"

int RunNormalize(const std::vector<std::string>& files, const NormalizeOptions& options,
                 std::FILE* out, std::FILE* err) {
    int status = EXIT_CLEAN;
    std::vector<uint8_t> bytes;
    Field field{};
    MapRead read = MapRead::Whole;
    std::vector<MapDiagnostic> diagnostics;
    for (const std::string& path : files) {
        // Taken before the read, so that the save replaces only the file that was read.
        MapFileOrigin origin;
        static_cast<void>(StampMapFile(path.c_str(), origin));
        if (!CheckMapFile(path, bytes, field, read, diagnostics, err)) {
            status = EXIT_TROUBLE;
            continue;
        }
        // No diagnostic means the bytes are the written form, so a clean file is never rewritten
        // and keeps its times.
        if (diagnostics.empty()) {
            continue;
        }
        if (read == MapRead::CutShort && !options.bForce) {
            std::fputs(FormatDiagnostic(path, diagnostics.back()).c_str(), err);
            std::fprintf(err, "%s: ", TOOL_NAME);
            std::fprintf(err, TEXT_REFUSED, path.c_str());
            status = std::max(status, EXIT_FOUND);
            continue;
        }
        if (options.bCheck) {
            std::fprintf(out, TEXT_WOULD_CHANGE, path.c_str());
            status = std::max(status, EXIT_FOUND);
            continue;
        }
        origin.bytes = bytes;
        if (const int eSave = SaveMapFile(path.c_str(), field, &origin); eSave != 0) {
            std::fprintf(err, "%s: ", TOOL_NAME);
            std::fprintf(
                err, TEXT_CANNOT_SAVE, path.c_str(),
                eSave == SAVE_FILE_CHANGED ? TEXT_CHANGED_SINCE_READ : std::strerror(eSave));
            status = EXIT_TROUBLE;
            continue;
        }
        std::fprintf(out, TEXT_NORMALIZED, path.c_str());
    }
    if (std::fflush(out) != 0) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_WRITE, TEXT_STDOUT_NAME, std::strerror(errno));
        return EXIT_TROUBLE;
    }
    return status;
}
