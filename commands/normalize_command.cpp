#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "command.h"
#include "command_texts.h"
#include "commands.h"
#include "map_bytes.h"
#include "map_save.h"
#include "output_file.h"
#include "report_format.h"

namespace {

// Whether the bytes are exactly what saving the field writes: then the file needs no rewrite.
// It is what "no diagnostic" means, without making any.
bool IsWrittenForm(const std::vector<uint8_t>& bytes, const Field& field) {
    char text[MAP_FILE_BYTES];
    FormatMap(field, text);
    return bytes.size() == sizeof text && std::memcmp(bytes.data(), text, sizeof text) == 0;
}

// --lf-line-ends: the level as it was before git's line-end conversion took the CR from every
// CR LF. Only a file with no CR at all can have lost them all; in one that holds any CR, an LF is
// not a row end, and reading it as one would move cells. A file in the written form needs no
// repair and is taken as it is; one that is still cut short with LF as the row end is no level
// that lost its CRs. Refusals are said on err; false then.
bool RepairLfLineEnds(const std::string& path, const std::vector<uint8_t>& bytes, Field& field,
                      MapRead& read, std::FILE* err) {
    size_t nCutOffset = 0;
    if (!ReadMapBytes(bytes, field, read, nCutOffset)) {
        throw std::bad_alloc();
    }
    if (IsWrittenForm(bytes, field)) {
        return true;
    }
    if (std::find(bytes.begin(), bytes.end(), uint8_t{'\r'}) != bytes.end()) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_LF_REFUSED_CR, path.c_str());
        return false;
    }
    std::vector<uint8_t> rows = bytes;
    std::replace(rows.begin(), rows.end(), uint8_t{'\n'}, uint8_t{'\r'});
    if (!ReadMapBytes(rows, field, read, nCutOffset)) {
        throw std::bad_alloc();
    }
    if (read == MapRead::Whole) {
        return true;
    }
    std::fprintf(err, "%s: ", TOOL_NAME);
    std::fprintf(err, TEXT_LF_REFUSED_CUT, path.c_str());
    return false;
}

int Normalize(const std::vector<std::string>& files, const NormalizeOptions& options,
              std::FILE* out, std::FILE* err) {
    int status = EXIT_CLEAN;
    std::vector<uint8_t> bytes;
    Field field{};
    MapRead read = MapRead::Whole;
    MapScan scan;
    // --check's report in a structured format; in the text format normalize says what it did,
    // file by file, as it always has.
    const bool bText = IsTextFormat(*options.pFormat);
    const std::unique_ptr<CReport> report =
        bText ? nullptr
              : options.pFormat->Make(ReportSetup{"normalize --check", BuiltinRules(), out});
    std::string (*const ShownName)(std::string_view) = options.pFormat->ShownName;
    long long nUnchanged = 0;
    long long nWouldChange = 0;
    long long nRefused = 0;
    long long nUnreadable = 0;
    std::string reason;
    for (const std::string& path : files) {
        // Taken before the read, so that the save replaces only the file that was read.
        FileOrigin origin;
        static_cast<void>(StampFile(path.c_str(), origin));
        if (!ReadInputFile(path, bytes, err, &reason, ShownName)) {
            status = EXIT_TROUBLE;
            ++nUnreadable;
            if (report) {
                ReportUnreadable(*report, path, reason);
            }
            continue;
        }
        // The editor's reader decides what is saved.
        size_t nCutOffset = 0;
        if (options.bLfLineEnds && !RepairLfLineEnds(path, bytes, field, read, err)) {
            status = std::max(status, EXIT_FOUND);
            ++nRefused;
            continue;
        }
        if (!options.bLfLineEnds && !ReadMapBytes(bytes, field, read, nCutOffset)) {
            std::fprintf(err, "%s: ", TOOL_NAME);
            std::fprintf(err, TEXT_CANNOT_READ, ShownName(path).c_str(), std::strerror(ENOMEM));
            status = EXIT_TROUBLE;
            ++nUnreadable;
            if (report) {
                ReportUnreadable(*report, path, std::strerror(ENOMEM));
            }
            continue;
        }
        // A clean file is never rewritten and keeps its times.
        if (IsWrittenForm(bytes, field)) {
            ++nUnchanged;
            continue;
        }
        if (read == MapRead::CutShort && !options.bForce) {
            // Only the cut's own diagnostic is wanted; the scan keeps none of the others.
            ScanMap(bytes.data(), bytes.size(), 0, scan);
            if (!scan.diagnostics.empty()) {
                if (report) {
                    CLineFinder lines(bytes.data(), bytes.size());
                    ReportDiagnostic(*report, path, lines, scan.diagnostics.back());
                } else {
                    std::fputs(FormatDiagnostic(path, scan.diagnostics.back()).c_str(), err);
                }
            }
            std::fprintf(err, "%s: ", TOOL_NAME);
            std::fprintf(err, TEXT_REFUSED, ShownName(path).c_str());
            status = std::max(status, EXIT_FOUND);
            ++nRefused;
            continue;
        }
        if (options.bCheck) {
            if (report) {
                report->Add(Finding{path,
                                    0,
                                    0,
                                    0,
                                    {},
                                    RuleIndex(FileRule::WouldChange),
                                    TEXT_WOULD_CHANGE_MESSAGE});
            } else {
                std::fprintf(out, TEXT_WOULD_CHANGE, path.c_str());
            }
            status = std::max(status, EXIT_FOUND);
            ++nWouldChange;
            continue;
        }
        origin.bytes = bytes;
        if (SaveMapTo(path, field, &origin, err) != EXIT_CLEAN) {
            status = EXIT_TROUBLE;
            continue;
        }
        std::fprintf(out, TEXT_NORMALIZED, path.c_str());
    }
    if (report) {
        const SummaryCount counts[] = {{"files", static_cast<long long>(files.size())},
                                       {"unchanged", nUnchanged},
                                       {"would_change", nWouldChange},
                                       {"refused", nRefused},
                                       {"unreadable", nUnreadable}};
        report->End(counts, std::string(), status);
    }
    if (FlushOut(out, err) != EXIT_CLEAN) {
        return EXIT_TROUBLE;
    }
    return status;
}

}  // namespace

int RunNormalize(const std::vector<std::string>& files, const NormalizeOptions& options,
                 std::FILE* out, std::FILE* err) {
    try {
        return Normalize(files, options, out, err);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(err);
    }
}

namespace {

const OptionInfo NORMALIZE_OPTIONS[] = {
    {"--check", nullptr, "change nothing; exit 1 when a file would change"},
    {"--force", nullptr, "also rewrite files whose read was cut short, dropping their tail"},
    {"--format", "FORMAT", FormatOptionHelp(), Completion::ReportFormat},
    {"--lf-line-ends", nullptr, "read LF as the row end in files without CR (git converted them)"},
};
constexpr OperandInfo NORMALIZE_OPERANDS[] = {{"FILE", Completion::Map, true}};

CommandRun BindNormalize(CLI::App& app, const CommandInfo& info) {
    auto pOptions = std::make_shared<NormalizeOptions>();
    AddFlag(app, info, "--check", pOptions->bCheck);
    AddFlag(app, info, "--force", pOptions->bForce);
    AddFlag(app, info, "--lf-line-ends", pOptions->bLfLineEnds);
    auto pFormat = std::make_shared<std::string>("text");
    AddValue(app, info, "--format", *pFormat);
    return [pOptions, pFormat](const std::vector<std::string>& files, std::FILE* out,
                               std::FILE* err) {
        NormalizeOptions options = *pOptions;
        if (!TakeReportFormat(*pFormat, options.pFormat, "normalize", err)) {
            return EXIT_TROUBLE;
        }
        if (!IsTextFormat(*options.pFormat) && !options.bCheck) {
            return UsageError(err, std::string(TOOL_NAME) + " normalize", TEXT_FORMAT_NEEDS_CHECK);
        }
        if (options.bLfLineEnds && options.bForce) {
            return UsageError(err, std::string(TOOL_NAME) + " normalize", TEXT_LF_WITH_FORCE);
        }
        return RunNormalize(files, options, out, err);
    };
}

}  // namespace

extern const CommandInfo NORMALIZE_COMMAND = {
    "normalize",
    "[--check [--format FORMAT]] [--force | --lf-line-ends] FILE...",
    "rewrite files in the written form, as the editor saves them",
    "Rewrites each file as the editor saves it: 13 lines of 26 cells, each ended by CR LF.\n"
    "Files already in that form are left untouched. A file is replaced only once its new\n"
    "content is safely on disk; links are followed and permissions kept. With --check,\n"
    "--format reports the files that would change for CI services and code review.\n"
    "--lf-line-ends repairs levels whose CRs git's line-end conversion took: in a file that\n"
    "holds no CR at all, each LF ends a row; a file that holds any CR, or that is still cut\n"
    "short, is refused.",
    NORMALIZE_OPTIONS,
    NORMALIZE_OPERANDS,
    "0 when every file is in the written form, 1 when a file would change\n"
    "(--check) or was refused, 2 when a file could not be read or saved.",
    BindNormalize,
    FormatsHelp,
};
