#pragma once
// What korridon-map says about a map file's bytes: the scanner's diagnostics and the reports'
// own messages. The rules' names and texts are in their table, rule_table.h.

// Diagnostics: "FILE:LINE:COLUMN: warning: " comes before each of these, " [RULE]" after.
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
// The message of the finding the reports add for the diagnostics they leave out.
constexpr const char* TEXT_NOT_SHOWN_MESSAGE =
    "%lld more diagnostic%s not shown (the first %zu are)";
// The github format's notice when a step shows only some of the annotations: "23 warnings,
// 12 errors"; GitHub's words for the types.
constexpr const char* TEXT_GITHUB_WRITTEN = "%lld %ss";
constexpr const char* TEXT_GITHUB_HIDDEN_TITLE = "annotations not shown";
constexpr const char* TEXT_GITHUB_HIDDEN =
    "%s written; GitHub shows the first %lld of each type in a step: the step's log has them "
    "all, and check --format=sarif gives them all to code scanning";
