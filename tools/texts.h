#pragma once
// Every text korridon-map prints, in one place. The tool speaks English, like the compilers and
// CI tools whose output format it shares.

constexpr const char* TOOL_NAME = "korridon-map";

// Diagnostics: "FILE:LINE:COLUMN: warning: " comes before each of these.
constexpr const char* TEXT_DIAG_PREFIX = "warning";
constexpr const char* TEXT_CUT_SHORT =
    "read cut short: a cell byte outside the 26x13 grid ends the read; it and the %llu bytes "
    "after it are dropped";
constexpr const char* TEXT_LF_ONLY = "line end without CR: the row does not end here";
constexpr const char* TEXT_CR_ONLY = "line end without LF (written as CR LF)";
constexpr const char* TEXT_LOWER_CASE = "lower-case '%c' (written as '%c')";
constexpr const char* TEXT_SPACE = "space (written as '-')";
constexpr const char* TEXT_CONTROL = "ignored control byte%s %s(dropped on saving)";
constexpr const char* TEXT_UNKNOWN = "unknown cell byte%s %s(written as '-')";
constexpr const char* TEXT_SHORT_LINE = "short line: %lld of 26 cells (the rest written as '-')";
constexpr const char* TEXT_MISSING_LINES =
    "missing lines: the file holds %lld of 13 rows (the rest written as '-')";
constexpr const char* TEXT_NO_LINE_END = "no line end after the last line (written as CR LF)";
constexpr const char* TEXT_EXTRA_LINE_END = "line end after the 13th row (dropped on saving)";
constexpr const char* TEXT_BOM = "byte-order mark (read as three empty cells)";
// Appended to a diagnostic that stands for a run of bytes or a series of line ends.
constexpr const char* TEXT_IN_A_ROW = ", %lld in a row";
constexpr const char* TEXT_IN_ALL = ", %lld in all";
constexpr const char* TEXT_MORE_VALUES = "and %lld more ";
// After the diagnostics a file keeps, for the ones beyond them.
constexpr const char* TEXT_NOT_SHOWN =
    ": note: %lld more diagnostic%s not shown (the first %zu are)\n";

// The rules of the structured reports (check --format), in the order of MapProblem: the stable
// name, what the rule finds, and what normalize does about it (nullptr: nothing, it refuses).
struct MapRuleText {
    const char* name;
    const char* summary;
    const char* fix;
};
constexpr MapRuleText MAP_RULE_TEXTS[] = {
    {"cut-short", "a cell byte outside the 26x13 grid ends the read; the rest is dropped", nullptr},
    {"lf-only", "a line end without CR, which does not end the row", "the LF is dropped"},
    {"cr-only", "a line end without LF", "an LF is added after the CR"},
    {"lower-case", "a lower-case 'p' or 'c'", "written in upper case"},
    {"space", "a space, read as an empty cell", "written as '-'"},
    {"control-byte", "a control byte that the reader ignores", "dropped"},
    {"unknown-byte", "a cell byte that reads as an empty cell", "written as '-'"},
    {"short-line", "a row of fewer than 26 cells", "the rest of the row written as '-'"},
    {"missing-lines", "a file of fewer than 13 rows", "the missing rows written as '-'"},
    {"no-line-end", "the last line has no line end", "CR LF added"},
    {"extra-line-end", "line ends after the 13th row", "dropped"},
    {"byte-order-mark", "a UTF-8 byte-order mark, read as three empty cells",
     "written as three '-'"},
};
// The rules of the reports that are not diagnostics of a map's bytes.
constexpr const char* TEXT_UNREADABLE_RULE = "unreadable";
constexpr const char* TEXT_UNREADABLE_SUMMARY = "a file that could not be read";
constexpr const char* TEXT_UNREADABLE_MESSAGE = "cannot read: %s";
constexpr const char* TEXT_NOT_SHOWN_RULE = "not-shown";
constexpr const char* TEXT_NOT_SHOWN_SUMMARY = "diagnostics of a file beyond the first 100";
constexpr const char* TEXT_NOT_SHOWN_MESSAGE =
    "%lld more diagnostic%s not shown (the first %zu are)";
constexpr const char* TEXT_WOULD_CHANGE_RULE = "would-change";
constexpr const char* TEXT_WOULD_CHANGE_SUMMARY = "a file that normalize would rewrite";
constexpr const char* TEXT_WOULD_CHANGE_MESSAGE = "would change";
constexpr const char* TEXT_WOULD_CHANGE_FIX = "rewritten in the written form";
constexpr const char* TEXT_TOO_LARGE_REASON =
    "1 MiB or more, larger than any map (a map is 364 bytes)";

constexpr const char* TEXT_CHECK_SUMMARY = "%d file%s checked, %d clean, %lld diagnostic%s";
constexpr const char* TEXT_CHECK_UNREADABLE = ", %d unreadable";

constexpr const char* TEXT_NORMALIZED = "%s: normalized\n";
constexpr const char* TEXT_WOULD_CHANGE = "%s: would change\n";
constexpr const char* TEXT_REFUSED =
    "%s: refused: normalizing would drop what the read did not reach (--force drops it)\n";

// Errors on stderr: "korridon-map: " comes before each.
constexpr const char* TEXT_CANNOT_READ = "%s: cannot read: %s\n";
constexpr const char* TEXT_TOO_LARGE =
    "%s: cannot read: 1 MiB or more, larger than any map (a map is 364 bytes)\n";
constexpr const char* TEXT_OUT_OF_MEMORY = "out of memory";
constexpr const char* TEXT_CANNOT_SAVE = "%s: cannot save: %s\n";
constexpr const char* TEXT_CHANGED_SINCE_READ =
    "the file changed since it was read; it was left as it is";
constexpr const char* TEXT_CANNOT_WRITE = "%s: cannot write: %s\n";
constexpr const char* TEXT_CHANGED_WHILE_WRITING =
    "another program replaced the file meanwhile; it was left as it is";
constexpr const char* TEXT_OUTPUT_IS_INPUT = "it is one of the inputs; nothing was written";
// The link's name: a link in a sticky folder that others may write, made by neither the
// folder's owner nor the user.
constexpr const char* TEXT_LINK_NOT_FOLLOWED =
    "%s: not followed: a symbolic link that another user made in a shared folder\n";
constexpr const char* TEXT_CANNOT_ENCODE = "%s: cannot encode the PNG: %s\n";
constexpr const char* TEXT_NO_SPRITES = "%s: cannot load the sprite sheet\n";
constexpr const char* TEXT_NO_DEFAULT_SPRITES =
    "no sprite sheet found (%s); rendering the grid alone\n";
// The file, then what the command does with the field: "rendering", "exporting", "comparing".
constexpr const char* TEXT_SHOWN_CUT_SHORT =
    "%s: %s the part that was read, as the editor shows it\n";
constexpr const char* TEXT_STDOUT_NAME = "standard output";

// Usage errors: one line, then exit 2.
constexpr const char* TEXT_USAGE_ERROR = "%s: %s (try '%s --help')\n";
constexpr const char* TEXT_NO_COMMAND = "no command given";
constexpr const char* TEXT_UNKNOWN_COMMAND = "unknown command '%s'";
constexpr const char* TEXT_UNKNOWN_OPTION = "unknown option '%s'";
constexpr const char* TEXT_MISSING_VALUE = "option '%s' needs a value";
constexpr const char* TEXT_NO_OPERAND = "no %s given";
constexpr const char* TEXT_ONLY_ONE_OPERAND = "only one %s, got '%s' as well";
constexpr const char* TEXT_EXTRA_OPERAND = "unexpected operand '%s'";
constexpr const char* TEXT_BAD_FORMAT = "unknown format '%s' (text, json, sarif, github or gitlab)";
constexpr const char* TEXT_QUIET_FORMAT = "--quiet is for the text format only";
constexpr const char* TEXT_FORMAT_NEEDS_CHECK = "--format needs --check";
constexpr const char* TEXT_BAD_SCALE = "scale '%s' is not a whole number from 1 to 16";

constexpr const char* TEXT_VERSION = "korridon-map %s\n";

// The help around the table's words; each command's own words are in its file.
constexpr const char* TEXT_HELP_USAGE = "Usage: korridon-map COMMAND [OPTION]... [FILE]...\n";
constexpr const char* TEXT_HELP_INTRO =
    "Checks, normalizes, renders, compares and merges Korridon map files, takes them to and from "
    "Tiled, and makes sprite sheets.\n";
constexpr const char* TEXT_HELP_GROUP_USAGE =
    "Usage: korridon-map %s COMMAND [OPTION]... [FILE]...\n";
constexpr const char* TEXT_HELP_COMMANDS = "\nCommands:\n";
constexpr const char* TEXT_HELP_TOOL_OPTIONS =
    "\n"
    "  --help     show this help, or a command's help after the command\n"
    "  --version  show the version\n";
constexpr const char* TEXT_HELP_GROUP_OPTIONS =
    "\n"
    "  --help     show this help, or a command's help after the command\n";
constexpr const char* TEXT_HELP_HELP = "show this help";

// korridon-map sheet: what the editor's loader makes of a sprite sheet, and pictures made for it.
// Verdicts of sheet check, one line a file; the header fields follow in parentheses.
constexpr const char* TEXT_SHEET_READY = "%s: loads: %d x %d pixels, all seven frames (%s)\n";
constexpr const char* TEXT_SHEET_TOO_SMALL = "%s: loads, but too small: %s (%s)\n";
constexpr const char* TEXT_SHEET_REFUSED = "%s: refused: %s (%s)\n";
constexpr const char* TEXT_SHEET_SUMMARY =
    "%d sheet%s checked: %d with all seven frames, %d too small, %d refused";
// The header fields that decide a verdict.
constexpr const char* TEXT_SHEET_FIELDS =
    "width %d, height %d, %u bits a pixel, compression %u (%s), info header %u bytes, %u colours";
constexpr const char* TEXT_SHEET_PLANES_FIELD = ", %u planes";
constexpr const char* TEXT_SHEET_FILE_BYTES = "%llu bytes";
constexpr const char* TEXT_COMPRESSION_NONE = "none";
constexpr const char* TEXT_COMPRESSION_UNKNOWN = "unknown";

// The rules of the editor's loader, in plain words.
constexpr const char* TEXT_RULE_SHORT_HEADERS =
    "the file ends inside the 54 bytes that begin every BMP: it is not a BMP picture";
constexpr const char* TEXT_RULE_PLANES = "the header gives %u colour planes; a BMP has 1";
constexpr const char* TEXT_RULE_RLE =
    "%s-compressed pictures are not read: save uncompressed, as 24-bit";
constexpr const char* TEXT_RULE_BITFIELDS =
    "pictures with colour masks (BI_BITFIELDS, as 16- and 32-bit files with alpha are saved) are "
    "not read: save as 24-bit";
constexpr const char* TEXT_RULE_EMBEDDED =
    "a %s picture inside a BMP is not read: save as an uncompressed 24-bit BMP";
constexpr const char* TEXT_RULE_COMPRESSION =
    "compression %u is not read: save uncompressed, as 24-bit";
constexpr const char* TEXT_RULE_BITS_DEEP = "%u-bit pictures are not read: save as 24-bit";
constexpr const char* TEXT_RULE_BITS_FEW =
    "%u-bit pictures are not read: save as 8-bit (256 colours) or 24-bit";
constexpr const char* TEXT_RULE_BITS_OTHER = "a bit depth of %u is not read: save as 24-bit";
constexpr const char* TEXT_RULE_CORE_HEADER =
    "the 12-byte OS/2 header is not read: save as a Windows BMP, with a 40-byte header";
constexpr const char* TEXT_RULE_INFO_HEADER =
    "the info header is %u bytes long; a Windows BMP's has at least 40";
constexpr const char* TEXT_RULE_NO_WIDTH =
    "the header gives a width of %d; a picture is 1 to %d pixels wide";
constexpr const char* TEXT_RULE_NO_HEIGHT =
    "the header gives a height of 0; a picture is 1 to %d pixels high";
constexpr const char* TEXT_RULE_WIDE =
    "the picture is %lld pixels wide; the editor reads at most %d";
constexpr const char* TEXT_RULE_HIGH =
    "the picture is %lld pixels high; the editor reads at most %d";
constexpr const char* TEXT_RULE_SHORT_INFO = "the file ends inside its %u-byte info header";
constexpr const char* TEXT_RULE_COLOURS =
    "the header lists %u colours; an 8-bit picture has at most 256";
constexpr const char* TEXT_RULE_SHORT_TABLE = "the file ends inside its table of %u colours";
constexpr const char* TEXT_RULE_SHORT_GAP =
    "the file ends before byte %u, where the header says the pixel rows begin";
constexpr const char* TEXT_RULE_SHORT_PIXELS =
    "the file ends after %llu of its %llu pixel rows; the whole picture needs %llu bytes";
// Appended to a refusal when the file does not start as a BMP does.
constexpr const char* TEXT_HINT_NOT_BMP =
    "; the file does not start with \"BM\": it may not be a BMP";
constexpr const char* TEXT_HINT_PNG =
    "; the file is a PNG picture: 'korridon-map sheet convert' makes a BMP of it";

// A sheet that loads, or a picture to convert, smaller than the seven 16 x 16 frames.
constexpr const char* TEXT_SMALL_WIDTH = "the picture is %d pixels wide; the seven frames need 112";
constexpr const char* TEXT_SMALL_HEIGHT = "the picture is %d pixels high; the frames need 16";
constexpr const char* TEXT_SMALL_CUT = "'%c' is drawn cut";
constexpr const char* TEXT_SMALL_MISSING_ONE = "%s is not drawn at all";
constexpr const char* TEXT_SMALL_MISSING = "%s are not drawn at all";
constexpr const char* TEXT_SMALL_ALL_CUT = "every frame is drawn cut";

constexpr const char* TEXT_NOT_REGULAR = "not a regular file";

// sheet preview and convert, on stderr after "korridon-map: ".
constexpr const char* TEXT_PREVIEW_REFUSED = "%s: the editor refuses this sheet: %s\n";
constexpr const char* TEXT_PREVIEW_TOO_SMALL = "%s: %s; previewing what the editor draws\n";
constexpr const char* TEXT_CONVERT_NOT_PNG = "%s: cannot read: not a PNG file\n";
constexpr const char* TEXT_CONVERT_IS_BMP =
    "%s: cannot read: not a PNG file but a BMP; 'korridon-map sheet check' says whether the "
    "editor loads it\n";
constexpr const char* TEXT_CONVERT_BAD_PNG = "%s: cannot read the PNG: %s\n";
constexpr const char* TEXT_CONVERT_REFUSED = "%s: refused: %s\n";
constexpr const char* TEXT_CONVERT_DECODED =
    "the picture is %lld x %lld pixels, %llu bytes decoded at 4 a pixel; sheet convert decodes at "
    "most %llu (64 MiB)";

// diff and merge.
constexpr const char* TEXT_DIFF_CELL = "%s:%d:%d: '%c' -> '%c'\n";
constexpr const char* TEXT_DIFF_SUMMARY = "%s: %d cell%s changed%s\n";
constexpr const char* TEXT_DIFF_ADDED = " (new file)";
constexpr const char* TEXT_DIFF_DELETED = " (deleted file)";
constexpr const char* TEXT_DIFF_UNMERGED =
    "%s: unmerged, no cell diff until the merge is resolved\n";
constexpr const char* TEXT_DIFF_OPERANDS = "needs OLD and NEW, or git's 7 or 9 arguments; got %d";
constexpr const char* TEXT_MERGE_CONFLICT =
    "%s:%d:%d: conflict: base '%c', ours '%c', theirs '%c'\n";
constexpr const char* TEXT_MERGE_CONFLICT_NO_BASE =
    "%s:%d:%d: conflict: no base, ours '%c', theirs '%c'\n";
constexpr const char* TEXT_MERGE_CLEAN =
    "%s: merged, %d cell%s from ours, %d from theirs, %d changed alike\n";
constexpr const char* TEXT_MERGE_CONFLICTS =
    "%s: %d conflict%s, our kind kept in each; %d cell%s from theirs merged\n";
constexpr const char* TEXT_MERGE_CUT_SHORT =
    "%s: cannot merge: the read was cut short, and the merge would drop what follows the cut\n";
// After "FILE:LINE:COLUMN: ", the side ("THEIRS", "OURS of levels/maze.txt") first.
constexpr const char* TEXT_MERGE_SHORT_ROW =
    "error: %s ends early: row %d holds %d of 26 cells; cannot merge a side that is not a whole "
    "level\n";
constexpr const char* TEXT_MERGE_FEW_ROWS =
    "error: %s ends early: the file holds %d of 13 rows; cannot merge a side that is not a whole "
    "level\n";
constexpr const char* TEXT_PNG_NOT_STDOUT =
    "--png needs a file name: standard output carries the cell lines";
