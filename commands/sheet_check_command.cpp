#include <cerrno>
#include <cstring>

#include "command.h"
#include "command_texts.h"
#include "commands.h"
#include "output_file.h"
#include "sheet_commands.h"
#include "sheet_file.h"
#include "sprite_sheet.h"

int RunSheetCheck(const SheetCheckOptions& options, std::FILE* out, std::FILE* err) {
    int32_t nChecked = 0;
    int32_t nReady = 0;
    int32_t nTooSmall = 0;
    int32_t nRefused = 0;
    int32_t nUnreadable = 0;
    for (const std::string& path : options.files) {
        CSpriteSheet sheet;
        SheetLoadReport report;
        uint64_t nFileSize = 0;
        if (const SheetReadOutcome e = LoadSheetFile(path, sheet, report, nFileSize); !e.Ok()) {
            std::fprintf(err, "%s: ", TOOL_NAME);
            std::fprintf(err, TEXT_CANNOT_READ, path.c_str(), ReadErrorText(e).c_str());
            ++nUnreadable;
            continue;
        }
        ++nChecked;
        const std::string fields = HeaderFieldsText(report, nFileSize);
        if (report.refusal != SheetRefusal::NONE) {
            ++nRefused;
            std::fprintf(out, TEXT_SHEET_REFUSED, path.c_str(), RefusalText(report).c_str(),
                         fields.c_str());
            continue;
        }
        // The loaded sheet's own size: a top-down file's height is stored negative.
        const std::string small = TooSmallText(sheet.m_nWidth, sheet.m_nHeight, true);
        if (!small.empty()) {
            ++nTooSmall;
            std::fprintf(out, TEXT_SHEET_TOO_SMALL, path.c_str(), small.c_str(), fields.c_str());
            continue;
        }
        ++nReady;
        std::fprintf(out, TEXT_SHEET_READY, path.c_str(), sheet.m_nWidth, sheet.m_nHeight,
                     fields.c_str());
    }
    std::fprintf(out, TEXT_SHEET_SUMMARY, nChecked, nChecked == 1 ? "" : "s", nReady, nTooSmall,
                 nRefused);
    if (nUnreadable > 0) {
        std::fprintf(out, TEXT_CHECK_UNREADABLE, nUnreadable);
    }
    std::fputc('\n', out);
    if (FlushOut(out, err) != EXIT_CLEAN) {
        return EXIT_TROUBLE;
    }
    if (nUnreadable > 0) {
        return EXIT_TROUBLE;
    }
    return nTooSmall + nRefused > 0 ? EXIT_FOUND : EXIT_CLEAN;
}

namespace {

constexpr OperandInfo SHEET_CHECK_OPERANDS[] = {{"FILE", Completion::Sheet, true}};

CommandRun BindSheetCheck(CLI::App&, const CommandInfo&) {
    return [](const std::vector<std::string>& files, std::FILE* out, std::FILE* err) {
        SheetCheckOptions options;
        options.files = files;
        return RunSheetCheck(options, out, err);
    };
}

}  // namespace

extern const CommandInfo SHEET_CHECK_COMMAND = {
    "sheet check",
    "FILE...",
    "say whether the editor loads each sprite sheet, and if not, why",
    "Loads each BMP file with the editor's own loader and prints one line a file: whether it\n"
    "loads and holds the seven 16 x 16 frames the editor draws, and if not, the first rule it\n"
    "breaks or what it lacks, with the header fields that matter; then a summary line.",
    {},
    SHEET_CHECK_OPERANDS,
    "0 when every file loads and holds all seven frames, 1 when one is refused or\n"
    "too small, 2 when a file could not be read.",
    BindSheetCheck,
};
