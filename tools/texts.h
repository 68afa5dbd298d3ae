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
constexpr const char* TEXT_MERGE_CLEAN =
    "%s: merged, %d cell%s from ours, %d from theirs, %d changed alike\n";
constexpr const char* TEXT_MERGE_CONFLICTS =
    "%s: %d conflict%s, our kind kept in each; %d cell%s from theirs merged\n";
constexpr const char* TEXT_MERGE_CUT_SHORT =
    "%s: cannot merge: the read was cut short, and the merge would drop what follows the cut\n";
constexpr const char* TEXT_PNG_NOT_STDOUT =
    "--png needs a file name: standard output carries the cell lines";
