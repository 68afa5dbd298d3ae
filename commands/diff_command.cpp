#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "change_picture_output.h"
#include "command.h"
#include "command_texts.h"
#include "commands.h"
#include "map_merge.h"
#include "output_file.h"
#include "png_writer.h"

namespace {

// The stand-in git passes for the missing side of an added or deleted file. It is never opened
// (it names no file, whatever is there), and its level is the empty field.
constexpr const char* ABSENT_FILE = "/dev/null";
// Set by git in the environment of an external diff.
constexpr const char* GIT_DIFF_ENV = "GIT_DIFF_PATH_TOTAL";

// git's object names (40 or 64 hex digits), or "." for a missing side.
bool IsGitHex(const std::string& text) {
    if (text == ".") {
        return true;
    }
    if (text.size() != 40 && text.size() != 64) {
        return false;
    }
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// git's file modes in octal, or "." for a missing side.
bool IsGitMode(const std::string& text) {
    return text == "." ||
           (text.size() == 6 && text.find_first_not_of("01234567") == std::string::npos);
}

struct Side {
    std::string path;  // the file to read
    std::string name;  // the name to report it under
};

struct Sides {
    Side before;
    Side after;
    bool bGit = false;
};

bool GitForm(const std::vector<std::string>& f) {
    return (f.size() == 7 || f.size() == 9) && IsGitHex(f[2]) && IsGitMode(f[3]) &&
           IsGitHex(f[5]) && IsGitMode(f[6]);
}

// Reads a side as the editor opens it; an absent side is the empty field.
bool ReadSide(const Side& side, Field& field, std::FILE* err) {
    if (side.path == ABSENT_FILE) {
        ClearField(field);
        return true;
    }
    return ReadMapAsShown(side.path, side.name, field, "comparing", err);
}

}  // namespace

int RunDiff(const DiffOptions& options, std::FILE* out, std::FILE* err) {
    const std::vector<std::string>& f = options.files;
    Sides sides;
    if (f.size() == 2) {
        sides.before = {f[0], f[0]};
        sides.after = {f[1], f[1]};
    } else if (GitForm(f)) {
        const std::string& newName = f.size() == 9 ? f[7] : f[0];
        sides.before = {f[1], f[0]};
        sides.after = {f[4], newName};
        sides.bGit = true;
    } else if (f.size() == 1 && std::getenv(GIT_DIFF_ENV) != nullptr) {
        // git's call for an unmerged path: there is no pair of levels to compare yet.
        std::fprintf(out, TEXT_DIFF_UNMERGED, f[0].c_str());
        return FlushOut(out, err);
    } else {
        std::string what = TEXT_DIFF_OPERANDS;
        what.replace(what.find("%d"), 2, std::to_string(f.size()));
        return UsageError(err, std::string(TOOL_NAME) + " diff", what);
    }
    if (options.png == "-") {
        return UsageError(err, std::string(TOOL_NAME) + " diff", TEXT_PNG_NOT_STDOUT);
    }

    Field before{};
    Field after{};
    // Both are read, so that every unreadable one is named.
    const bool bBefore = ReadSide(sides.before, before, err);
    const bool bAfter = ReadSide(sides.after, after, err);
    if (!bBefore || !bAfter) {
        return EXIT_TROUBLE;
    }

    const bool bAdded = sides.before.path == ABSENT_FILE && sides.after.path != ABSENT_FILE;
    const bool bDeleted = sides.after.path == ABSENT_FILE && sides.before.path != ABSENT_FILE;
    const std::string& name = bDeleted ? sides.before.name : sides.after.name;
    const std::vector<CellChange> changes = DiffFields(before, after);
    for (const CellChange& c : changes) {
        std::fprintf(out, TEXT_DIFF_CELL, name.c_str(), c.nRow + 1, c.nCol + 1,
                     KIND_CHARS[c.before], KIND_CHARS[c.after]);
    }
    const int nChanged = static_cast<int>(changes.size());
    std::fprintf(out, TEXT_DIFF_SUMMARY, name.c_str(), nChanged, nChanged == 1 ? "" : "s",
                 bAdded ? TEXT_DIFF_ADDED : (bDeleted ? TEXT_DIFF_DELETED : ""));
    if (FlushOut(out, err) != EXIT_CLEAN) {
        return EXIT_TROUBLE;
    }

    if (!options.png.empty()) {
        std::vector<MarkedCell> marks;
        marks.reserve(changes.size());
        for (const CellChange& c : changes) {
            marks.push_back({c.nCol, c.nRow, c.before});
        }
        const ChangePicture picture{
            options.png, options.sprites, options.nScale,
            InputIdentities({sides.before.path, sides.after.path, options.sprites})};
        if (WriteChangePicture(picture, after, marks, out, err) != EXIT_CLEAN) {
            return EXIT_TROUBLE;
        }
    }
    if (sides.bGit) {
        return EXIT_CLEAN;
    }
    return changes.empty() ? EXIT_CLEAN : EXIT_FOUND;
}

namespace {

constexpr OptionInfo DIFF_OPTIONS[] = {
    {"--png", "OUT.png", "also draw the new level with each changed cell outlined",
     Completion::Png},
    {"--sprites", "SHEET.bmp", "the sprite sheet (default: ./sprite.bmp, else the installed one)",
     Completion::Sheet},
    {"--scale", "N", "enlarge every pixel to N x N, N from 1 to 16 (default: 1)"},
};
// git calls an external diff with 7 or 9 arguments, or 1; RunDiff tells its forms apart.
constexpr OperandInfo DIFF_OPERANDS[] = {{"OLD", Completion::Map},
                                         {"NEW", Completion::Map, false, true}};

CommandRun BindDiff(CLI::App& app, const CommandInfo& info) {
    auto pOptions = std::make_shared<DiffOptions>();
    AddValue(app, info, "--png", pOptions->png);
    AddValue(app, info, "--sprites", pOptions->sprites);
    AddNumber(app, info, "--scale", pOptions->nScale, MIN_SCALE, MAX_SCALE, TEXT_BAD_SCALE);
    return [pOptions](const std::vector<std::string>& files, std::FILE* out, std::FILE* err) {
        DiffOptions options = *pOptions;
        options.files = files;
        return RunDiff(options, out, err);
    };
}

}  // namespace

extern const CommandInfo DIFF_COMMAND = {
    "diff",
    "[--png OUT.png [--scale N] [--sprites SHEET.bmp]] OLD NEW",
    "print the cells that differ between two levels",
    "Reads both files as the editor does and prints one line per changed cell,\n"
    "NEW:LINE:COLUMN: 'OLD-KIND' -> 'NEW-KIND', lines and columns of the written form counted\n"
    "from 1, then a summary line. Files that differ only in bytes the editor reads alike are\n"
    "the same level. The picture shows the new level as render draws it, each changed cell\n"
    "outlined in magenta with its old kind at half size in its top-left corner (--scale 2\n"
    "reads well). Also takes the 7 or 9 arguments git gives an external diff (git's path\n"
    "names the lines); /dev/null, git's missing side, is no level: the empty field. git puts\n"
    "the path first, so its command is 'korridon-map diff --': a path that begins with '-'\n"
    "is then a path, not an option.",
    DIFF_OPTIONS,
    DIFF_OPERANDS,
    "0 when the levels are the same cell for cell, 1 when they differ, 2 on an error;\n"
    "called by git with its arguments, 0 whether they differ or not.",
    BindDiff,
};
