#pragma once
// What korridon-map says about a map file's bytes: the scanner's diagnostics and the rules of
// the structured reports.

// Diagnostics: "FILE:LINE:COLUMN: warning: " comes before each of these.
constexpr const char* TEXT_DIAG_PREFIX = "warning";
constexpr const char* TEXT_CUT_SHORT =
    "read cut short: a cell byte outside the 26x13 grid ends the read; it and the %llu bytes "
    "after it are dropped";
// An LF without CR is what git's line-end conversion leaves of every CR LF: the message says so,
// and what keeps and mends the levels.
constexpr const char* TEXT_LF_ONLY =
    "line end without CR: the row does not end here (likely git's line-end conversion, text=auto "
    "or core.autocrlf: 'korridon-map setup-git' marks levels -text, and 'normalize "
    "--lf-line-ends' repairs a file without CR)";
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
