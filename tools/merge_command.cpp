#include "merge_command.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "change_picture.h"
#include "commands.h"
#include "map_merge.h"
#include "map_save.h"
#include "output_file.h"
#include "texts.h"

namespace {

int UsageError(std::FILE* err, const std::string& what) {
    const std::string context = std::string(TOOL_NAME) + " merge";
    std::fprintf(err, TEXT_USAGE_ERROR, context.c_str(), what.c_str(), context.c_str());
    return EXIT_TROUBLE;
}

// A side cut short is refused: the merge would quietly drop whatever followed the cut.
bool ReadSide(const std::string& path, Field& field, std::FILE* err) {
    std::vector<uint8_t> bytes;
    MapRead read = MapRead::Whole;
    std::vector<MapDiagnostic> diagnostics;
    if (!CheckMapFile(path, bytes, field, read, diagnostics, err)) {
        return false;
    }
    if (read == MapRead::CutShort) {
        std::fputs(FormatDiagnostic(path, diagnostics.back()).c_str(), err);
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_MERGE_CUT_SHORT, path.c_str());
        return false;
    }
    return true;
}

// The field in the written form, from the editor's own writer.
bool WrittenForm(const Field& field, std::vector<uint8_t>& bytes) {
    char* pData = nullptr;
    size_t nSize = 0;
    std::FILE* stream = open_memstream(&pData, &nSize);
    if (stream == nullptr) {
        return false;
    }
    const bool bWritten = WriteMap(stream, field);
    const bool bClosed = std::fclose(stream) == 0;
    if (bWritten && bClosed) {
        bytes.assign(pData, pData + nSize);
    }
    std::free(pData);
    return bWritten && bClosed;
}

int WriteResult(const std::string& target, const Field& field, std::FILE* out, std::FILE* err) {
    if (target == "-") {
        std::vector<uint8_t> bytes;
        if (!WrittenForm(field, bytes)) {
            std::fprintf(err, "%s: ", TOOL_NAME);
            std::fprintf(err, TEXT_CANNOT_WRITE, TEXT_STDOUT_NAME, std::strerror(ENOMEM));
            return EXIT_TROUBLE;
        }
        return WriteOutputFile(bytes, target, out, err);
    }
    if (const int eSave = SaveMapFile(target.c_str(), field); eSave != 0) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_SAVE, target.c_str(), std::strerror(eSave));
        return EXIT_TROUBLE;
    }
    return EXIT_CLEAN;
}

}  // namespace

int RunMerge(const MergeOptions& options, std::FILE* out, std::FILE* err) {
    if (options.png == "-") {
        return UsageError(err, TEXT_PNG_NOT_STDOUT);
    }
    const std::string& target = options.output.empty() ? options.ours : options.output;
    const bool bStdout = target == "-";
    // The merged level may take standard output; the report then goes with the errors.
    std::FILE* report = bStdout ? err : out;
    const std::string& name =
        !options.name.empty() ? options.name : (bStdout ? options.ours : target);

    Field base{};
    Field ours{};
    Field theirs{};
    // All three are read, so that every side that cannot be merged is named.
    const bool bBase = ReadSide(options.base, base, err);
    const bool bOurs = ReadSide(options.ours, ours, err);
    const bool bTheirs = ReadSide(options.theirs, theirs, err);
    if (!bBase || !bOurs || !bTheirs) {
        return EXIT_TROUBLE;
    }

    const FieldMerge merge = MergeFields(base, ours, theirs);
    for (const CellConflict& c : merge.conflicts) {
        std::fprintf(report, TEXT_MERGE_CONFLICT, name.c_str(), c.nRow + 1, c.nCol + 1,
                     KIND_CHARS[c.base], KIND_CHARS[c.ours], KIND_CHARS[c.theirs]);
    }
    const int nConflicts = static_cast<int>(merge.conflicts.size());
    if (nConflicts == 0) {
        std::fprintf(report, TEXT_MERGE_CLEAN, name.c_str(), merge.nFromOurs,
                     merge.nFromOurs == 1 ? "" : "s", merge.nFromTheirs, merge.nFromBoth);
    } else {
        std::fprintf(report, TEXT_MERGE_CONFLICTS, name.c_str(), nConflicts,
                     nConflicts == 1 ? "" : "s", merge.nFromTheirs,
                     merge.nFromTheirs == 1 ? "" : "s");
    }

    // The picture first: when it fails, nothing has been written and OURS is as it was.
    if (!options.png.empty()) {
        std::vector<MarkedCell> marks;
        marks.reserve(merge.conflicts.size());
        for (const CellConflict& c : merge.conflicts) {
            marks.push_back({c.nCol, c.nRow, c.theirs});
        }
        const ChangePicture picture{options.png, options.sprites, options.nScale};
        if (WriteChangePicture(picture, merge.merged, marks, out, err) != EXIT_CLEAN) {
            return EXIT_TROUBLE;
        }
    }
    if (WriteResult(target, merge.merged, out, err) != EXIT_CLEAN) {
        return EXIT_TROUBLE;
    }
    if (std::fflush(report) != 0) {
        std::fprintf(err, "%s: ", TOOL_NAME);
        std::fprintf(err, TEXT_CANNOT_WRITE, TEXT_STDOUT_NAME, std::strerror(errno));
        return EXIT_TROUBLE;
    }
    return nConflicts == 0 ? EXIT_CLEAN : EXIT_FOUND;
}
