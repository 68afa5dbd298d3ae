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
constexpr const char* TEXT_SHORT_LINE = "short line: %d of 26 cells (the rest written as '-')";
constexpr const char* TEXT_MISSING_LINES =
    "missing lines: the file holds %d of 13 rows (the rest written as '-')";
constexpr const char* TEXT_NO_LINE_END = "no line end after the last line (written as CR LF)";
constexpr const char* TEXT_EXTRA_LINE_END = "line end after the 13th row (dropped on saving)";
constexpr const char* TEXT_BOM = "byte-order mark (read as three empty cells)";
// Appended to a diagnostic that stands for a run of bytes or a series of line ends.
constexpr const char* TEXT_IN_A_ROW = ", %d in a row";
constexpr const char* TEXT_IN_ALL = ", %d in all";
constexpr const char* TEXT_MORE_VALUES = "and %d more ";

constexpr const char* TEXT_CHECK_SUMMARY = "%d file%s checked, %d clean, %lld diagnostic%s";
constexpr const char* TEXT_CHECK_UNREADABLE = ", %d unreadable";

constexpr const char* TEXT_NORMALIZED = "%s: normalized\n";
constexpr const char* TEXT_WOULD_CHANGE = "%s: would change\n";
constexpr const char* TEXT_REFUSED =
    "%s: refused: normalizing would drop what the read did not reach (--force drops it)\n";

// Errors on stderr: "korridon-map: " comes before each.
constexpr const char* TEXT_CANNOT_READ = "%s: cannot read: %s\n";
constexpr const char* TEXT_CANNOT_SAVE = "%s: cannot save: %s\n";
constexpr const char* TEXT_CANNOT_WRITE = "%s: cannot write: %s\n";
constexpr const char* TEXT_CANNOT_ENCODE = "%s: cannot encode the PNG: %s\n";
constexpr const char* TEXT_NO_SPRITES =
    "%s: cannot load the sprite sheet; rendering the grid alone\n";
constexpr const char* TEXT_NO_DEFAULT_SPRITES =
    "no sprite sheet found (%s); rendering the grid alone\n";
constexpr const char* TEXT_RENDER_CUT_SHORT =
    "%s: rendering the part that was read, as the editor shows it\n";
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
constexpr const char* TEXT_HELP_INTRO = "Checks, normalizes and renders Korridon map files.\n";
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
