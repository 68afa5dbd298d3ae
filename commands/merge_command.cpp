#include <cstring>
#include <vector>

#include "change_picture_output.h"
#include "command.h"
#include "command_texts.h"
#include "commands.h"
#include "map_merge.h"
#include "map_save.h"
#include "output_file.h"
#include "png_writer.h"

namespace {

// What merge reads a side as: the field, and how far its file reaches into it.
struct MergeSide {
    MergeSide(const char* role, bool bMay) : szRole(role), bMayEndEarly(bMay) {}
    const char* szRole;  // "BASE", "OURS" or "THEIRS", as the usage names it
    bool bMayEndEarly;
    Field field{};
    MapReach reach;
    std::vector<uint8_t> bytes;
};

// A side cut short is refused: the merge would quietly drop whatever followed the cut. So is an
// OURS or THEIRS that ends early: the reader would fill what it lacks with empty cells, and the
// merge would take them for that side's erasures (an empty THEIRS would wipe our cells). BASE may
// end early, git's empty base of a file added on both sides above all: the cells it lacks merge
// with no base. name, when given, is the level the side is a copy of, for the message.
// With pOrigin, the file is stamped before it is read and the origin holds its bytes afterwards,
// so that the result replaces only what was read.
bool ReadSide(const std::string& path, const std::string& name, MergeSide& side, std::FILE* err,
              FileOrigin* pOrigin = nullptr) {
    if (pOrigin != nullptr) {
        static_cast<void>(StampFile(path.c_str(), *pOrigin));
    }
    MapRead read = MapRead::Whole;
    std::vector<MapDiagnostic> diagnostics;
    if (!CheckMapFile(path, side.bytes, side.field, read, diagnostics, err)) {
        return false;
    }
    if (read == MapRead::CutShort) {
        std::fputs(FormatDiagnostic(path, diagnostics.back()).c_str(), err);
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_MERGE_CUT_SHORT, path.c_str());
        return false;
    }
    side.reach = ReachOfMap(side.bytes.data(), side.bytes.size());
    if (!side.reach.bWhole && !side.bMayEndEarly) {
        const MapReach& r = side.reach;
        std::string role = side.szRole;
        if (!name.empty()) {
            role += " of " + name;
        }
        std::fprintf(err, "%s:%lld:%lld: ", path.c_str(), static_cast<long long>(r.nLine),
                     static_cast<long long>(r.nColumn));
        if (!r.bAtEnd || (r.nRowCells > 0 && r.nRowCells < FIELD_COLS)) {
            std::fprintf(err, TEXT_MERGE_SHORT_ROW, role.c_str(), r.nRow + 1, r.nRowCells);
        } else {
            std::fprintf(err, TEXT_MERGE_FEW_ROWS, role.c_str(),
                         r.nRow + (r.nRowCells == FIELD_COLS ? 1 : 0));
        }
        return false;
    }
    if (pOrigin != nullptr) {
        pOrigin->bytes = side.bytes;
    }
    return true;
}

}  // namespace

int RunMerge(const MergeOptions& options, std::FILE* out, std::FILE* err) {
    if (options.png == "-") {
        return UsageError(err, std::string(TOOL_NAME) + " merge", TEXT_PNG_NOT_STDOUT);
    }
    const std::string& target = options.output.empty() ? options.ours : options.output;
    const bool bStdout = target == "-";
    // The merged level may take standard output; the report then goes with the errors.
    std::FILE* report = bStdout ? err : out;
    const std::string& name =
        !options.name.empty() ? options.name : (bStdout ? options.ours : target);

    // All three are read, so that every side that cannot be merged is named.
    // Written back into OURS, the result must replace the file that was read and no other.
    FileOrigin oursOrigin;
    const bool bIntoOurs = !bStdout && target == options.ours;
    MergeSide base{"BASE", true};
    MergeSide ours{"OURS", false};
    MergeSide theirs{"THEIRS", false};
    const bool bBase = ReadSide(options.base, options.name, base, err);
    const bool bOurs =
        ReadSide(options.ours, options.name, ours, err, bIntoOurs ? &oursOrigin : nullptr);
    const bool bTheirs = ReadSide(options.theirs, options.name, theirs, err);
    if (!bBase || !bOurs || !bTheirs) {
        return EXIT_TROUBLE;
    }

    const FieldMerge merge = MergeFields(base.field, ours.field, theirs.field, base.reach);
    const int nConflicts = static_cast<int>(merge.conflicts.size());

    // Written into OURS when that is the merge's job, and over no other side.
    const std::vector<FileIdentity> others = InputIdentities(
        bIntoOurs ? std::vector<std::string>{options.base, options.theirs, options.sprites}
                  : std::vector<std::string>{options.base, options.ours, options.theirs,
                                             options.sprites});
    if (!bStdout && RefusedAsInput(target, others, true, err)) {
        return EXIT_TROUBLE;
    }
    // The picture first: when it fails, nothing has been written and OURS is as it was.
    if (!options.png.empty()) {
        std::vector<MarkedCell> marks;
        marks.reserve(merge.conflicts.size());
        for (const CellConflict& c : merge.conflicts) {
            marks.push_back({c.nCol, c.nRow, c.theirs});
        }
        const ChangePicture picture{
            options.png, options.sprites, options.nScale,
            InputIdentities({options.base, options.ours, options.theirs, options.sprites})};
        if (WriteChangePicture(picture, merge.merged, marks, out, err) != EXIT_CLEAN) {
            return EXIT_TROUBLE;
        }
    }
    if (SaveMapOutput(target, merge.merged, bIntoOurs ? &oursOrigin : nullptr, out, err, others) !=
        EXIT_CLEAN) {
        return EXIT_TROUBLE;
    }

    // Reported once it is true: a merge that could not be saved is only an error.
    for (const CellConflict& c : merge.conflicts) {
        if (c.bNoBase) {
            std::fprintf(report, TEXT_MERGE_CONFLICT_NO_BASE, name.c_str(), c.nRow + 1, c.nCol + 1,
                         KIND_CHARS[c.ours], KIND_CHARS[c.theirs]);
        } else {
            std::fprintf(report, TEXT_MERGE_CONFLICT, name.c_str(), c.nRow + 1, c.nCol + 1,
                         KIND_CHARS[c.base], KIND_CHARS[c.ours], KIND_CHARS[c.theirs]);
        }
    }
    if (nConflicts == 0) {
        std::fprintf(report, TEXT_MERGE_CLEAN, name.c_str(), merge.nFromOurs,
                     merge.nFromOurs == 1 ? "" : "s", merge.nFromTheirs, merge.nFromBoth);
    } else {
        std::fprintf(report, TEXT_MERGE_CONFLICTS, name.c_str(), nConflicts,
                     nConflicts == 1 ? "" : "s", merge.nFromTheirs,
                     merge.nFromTheirs == 1 ? "" : "s");
    }
    if (FlushOut(report, err) != EXIT_CLEAN) {
        return EXIT_TROUBLE;
    }
    return nConflicts == 0 ? EXIT_CLEAN : EXIT_FOUND;
}

namespace {

constexpr OptionInfo MERGE_OPTIONS[] = {
    {"-o,--output", "OUT.txt", "write the result here instead of into OURS; - for standard output",
     Completion::Map},
    {"--name", "NAME", "the file the conflict lines name (git's %P; default: the one written)",
     Completion::Map},
    {"--png", "OUT.png", "also draw the result with each conflict outlined", Completion::Png},
    {"--sprites", "SHEET.bmp", "the sprite sheet (default: ./sprite.bmp, else the installed one)",
     Completion::Sheet},
    {"--scale", "N", "enlarge every pixel to N x N, N from 1 to 16 (default: 1)"},
};
constexpr OperandInfo MERGE_OPERANDS[] = {
    {"BASE", Completion::Map}, {"OURS", Completion::Map}, {"THEIRS", Completion::Map}};

CommandRun BindMerge(CLI::App& app, const CommandInfo& info) {
    auto pOptions = std::make_shared<MergeOptions>();
    AddValue(app, info, "--output", pOptions->output);
    AddValue(app, info, "--name", pOptions->name);
    AddValue(app, info, "--png", pOptions->png);
    AddValue(app, info, "--sprites", pOptions->sprites);
    AddNumber(app, info, "--scale", pOptions->nScale, MIN_SCALE, MAX_SCALE, TEXT_BAD_SCALE);
    return [pOptions](const std::vector<std::string>& files, std::FILE* out, std::FILE* err) {
        MergeOptions options = *pOptions;
        options.base = files[0];
        options.ours = files[1];
        options.theirs = files[2];
        return RunMerge(options, out, err);
    };
}

}  // namespace

extern const CommandInfo MERGE_COMMAND = {
    "merge",
    "[-o OUT.txt] [--name NAME] [--png OUT.png] BASE OURS THEIRS",
    "merge two edits of a level cell by cell (a git merge driver)",
    "Merges the changes from BASE to OURS and to THEIRS cell by cell: a cell changed on one\n"
    "side takes that side's kind, one changed alike on both takes it, one changed differently\n"
    "on both is a conflict. The result is saved into OURS (as git's merge driver\n"
    "'korridon-map merge --name=%P -- %O %A %B' must) in the written form, as the editor\n"
    "saves; with conflicts it holds our kind in each, so it stays a level, and each conflict is\n"
    "printed FILE:LINE:COLUMN: conflict: base 'X', ours 'Y', theirs 'Z'. The picture shows the\n"
    "result with each conflict outlined in magenta and their kind at half size in its corner.\n"
    "A side that cannot be read, or whose read was cut short, stops the merge: nothing is\n"
    "written. So does an OURS or THEIRS that ends early (an empty file, fewer than 13 lines, a\n"
    "line of fewer than 26 cells), which would pass its missing cells off as erased. BASE may\n"
    "end early (git's empty base of a file both sides added): each cell it lacks where the\n"
    "sides differ is a conflict, printed with 'no base' for the base's kind.",
    MERGE_OPTIONS,
    MERGE_OPERANDS,
    "0 when merged without conflicts, 1 with conflicts, 2 when a side could not be\n"
    "read, was cut short or ends early, or the result could not be written.",
    BindMerge,
};
