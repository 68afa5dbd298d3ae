#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "command.h"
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
        if (const int eSave = SaveMapFile(path.c_str(), field); eSave != 0) {
            std::fprintf(err, "%s: ", TOOL_NAME);
            std::fprintf(err, TEXT_CANNOT_SAVE, path.c_str(), std::strerror(eSave));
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

namespace {

constexpr OptionInfo NORMALIZE_OPTIONS[] = {
    {"--check", nullptr, "change nothing; exit 1 when a file would change"},
    {"--force", nullptr, "also rewrite files whose read was cut short, dropping their tail"},
};
constexpr OperandInfo NORMALIZE_OPERANDS[] = {{"FILE", Completion::Map, true}};

CommandRun BindNormalize(CLI::App& app, const CommandInfo& info) {
    auto pOptions = std::make_shared<NormalizeOptions>();
    AddFlag(app, info, "--check", pOptions->bCheck);
    AddFlag(app, info, "--force", pOptions->bForce);
    return [pOptions](const std::vector<std::string>& files, std::FILE* out, std::FILE* err) {
        return RunNormalize(files, *pOptions, out, err);
    };
}

}  // namespace

extern const CommandInfo NORMALIZE_COMMAND = {
    "normalize",
    "[--check] [--force] FILE...",
    "rewrite files in the written form, as the editor saves them",
    "Rewrites each file as the editor saves it: 13 lines of 26 cells, each ended by CR LF.\n"
    "Files already in that form are left untouched. A file is replaced only once its new\n"
    "content is safely on disk; links are followed and permissions kept.",
    NORMALIZE_OPTIONS,
    NORMALIZE_OPERANDS,
    "0 when every file is in the written form, 1 when a file would change\n"
    "(--check) or was refused, 2 when a file could not be read or saved.",
    BindNormalize,
};
