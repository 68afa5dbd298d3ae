#include <cerrno>
#include <cstring>
#include <memory>

#include "command.h"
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

namespace {

constexpr OptionInfo CHECK_OPTIONS[] = {
    {"--quiet", nullptr, "print the summary line only"},
};
constexpr OperandInfo CHECK_OPERANDS[] = {{"FILE", Completion::Map, true}};

CommandRun BindCheck(CLI::App& app, const CommandInfo& info) {
    auto pQuiet = std::make_shared<bool>(false);
    AddFlag(app, info, "--quiet", *pQuiet);
    return [pQuiet](const std::vector<std::string>& files, std::FILE* out, std::FILE* err) {
        return RunCheck(files, *pQuiet, out, err);
    };
}

}  // namespace

extern const CommandInfo CHECK_COMMAND = {
    "check",
    "[--quiet] FILE...",
    "report what would not survive opening and saving in the editor",
    "Reads each file as the editor does and prints one diagnostic a line,\n"
    "FILE:LINE:COLUMN: warning: MESSAGE, for everything that opening and saving would change,\n"
    "then a summary line. Lines end at LF, CR LF or a lone CR; lines and columns count from 1,\n"
    "columns in bytes.",
    CHECK_OPTIONS,
    CHECK_OPERANDS,
    "0 when every file is in the written form, 1 when a diagnostic was printed,\n"
    "2 when a file could not be read.",
    BindCheck,
};
