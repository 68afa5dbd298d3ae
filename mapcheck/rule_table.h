#pragma once
// The table of check's rules: one row a rule, from which the scanner's kinds (MapProblem), every
// report format, check's --help and the man page's list of rules are all made.
//
// A row: ROW(Kind, name, severity, summary, description, help, fix)
//   Kind         the enumerator: MapProblem::Kind for a kind the scanner finds, FileRule::Kind for
//                a finding about a file as a whole
//   name         the stable name the reports key findings by ("short-line"); a name once
//                released is never changed or given to another kind of finding
//   severity     the default: Error, Warning or Note
//   summary      one line, lower case, no full stop: SARIF's shortDescription, --help's list
//   description  what the rule finds and why it matters, in sentences: SARIF's fullDescription
//                and the man page
//   help         what to do about it, in sentences: SARIF's help and the man page
//   fix          what normalize does about it, for the JSON report's "fix"; nullptr where it
//                does nothing
// Texts are ASCII, so that the man page's list can be written from them as they are.
//
// Adding a rule the scanner finds: add its row to KORRIDON_MAP_PROBLEM_RULES below (the
// enumerator appears in MapProblem), give DiagnosticMessage (map_scan.cpp) its message, which the
// compiler asks for, make the scanner find it, then paste the rule's list that the man page test
// prints into packaging/korridon-map.1. Rows keep their place: only the name is stable, but
// SARIF's ruleIndex and the reports read best in this order.
// Adding a rule about a file as a whole: a row in KORRIDON_FILE_RULES, and the command that
// finds it adds a Finding with RuleIndex(FileRule::Kind).
// Rules that are not built in (a team's own, from a configuration) need no row: a report takes
// any list of RuleInfo (rules.h), the built-in ones first so that their indices hold.

// clang-format off
#define KORRIDON_MAP_PROBLEM_RULES(ROW)                                                            \
    ROW(CutShort, "cut-short", Warning,                                                            \
        "a cell byte outside the 26x13 grid ends the read; the rest is dropped",                   \
        "The editor's reader stops at the first cell byte that falls outside the 26x13 grid (a "   \
        "27th cell in a row, or any cell after the 13th row): that byte and every byte after it "  \
        "never reach the field, and saving in the editor drops them.",                             \
        "normalize refuses the file, since it would drop what follows the cut: move the cells "    \
        "into the grid by hand, or rewrite the file with normalize --force to drop them.",         \
        nullptr)                                                                                   \
    ROW(LfOnly, "lf-only", Warning,                                                                \
        "a line end without CR, which does not end the row",                                       \
        "An LF without a CR before it: a text editor shows a line end there, but the reader does " \
        "not end the row at it, so the cells after it go on in the same row. Most often git's "    \
        "line-end conversion (text=auto, or core.autocrlf) took the CR of every line.",            \
        "Mark the levels -text in .gitattributes, as korridon-map setup-git does, so that git "    \
        "keeps their bytes; normalize --lf-line-ends repairs a file that holds no CR at all, and " \
        "normalize drops a stray LF.",                                                             \
        "the LF is dropped")                                                                       \
    ROW(CrOnly, "cr-only", Warning,                                                                \
        "a line end without LF",                                                                   \
        "A CR without an LF after it: the reader ends the row there, and saving writes CR LF.",    \
        "normalize adds an LF after the CR; save maps with CR LF line ends.",                      \
        "an LF is added after the CR")                                                             \
    ROW(LowerCase, "lower-case", Warning,                                                          \
        "a lower-case 'p' or 'c'",                                                                 \
        "A lower-case 'p' or 'c': the reader takes it for the upper-case kind, and saving writes " \
        "it in upper case.",                                                                       \
        "normalize writes it in upper case.",                                                      \
        "written in upper case")                                                                   \
    ROW(Space, "space", Warning,                                                                   \
        "a space, read as an empty cell",                                                          \
        "A space: the reader takes it for an empty cell, and saving writes '-'.",                  \
        "normalize writes '-', the empty cell's own character.",                                   \
        "written as '-'")                                                                          \
    ROW(Control, "control-byte", Warning,                                                          \
        "a control byte that the reader ignores",                                                  \
        "A byte below 32 that is not a line end, such as a tab or a NUL: the reader skips it, so " \
        "it takes no cell, and saving drops it.",                                                  \
        "normalize drops it.",                                                                     \
        "dropped")                                                                                 \
    ROW(Unknown, "unknown-byte", Warning,                                                          \
        "a cell byte that reads as an empty cell",                                                 \
        "A byte that is none of the map's characters (- . P C # ! $): the reader takes it for an " \
        "empty cell, and saving writes '-'.",                                                      \
        "normalize writes '-'; write the cell with one of the map's characters.",                  \
        "written as '-'")                                                                          \
    ROW(ShortLine, "short-line", Warning,                                                          \
        "a row of fewer than 26 cells",                                                            \
        "A row that ends before its 26th cell: the reader leaves the rest of the row empty, and "  \
        "saving writes '-' for each cell missing.",                                                \
        "normalize fills the row with '-'.",                                                       \
        "the rest of the row written as '-'")                                                      \
    ROW(MissingLines, "missing-lines", Warning,                                                    \
        "a file of fewer than 13 rows",                                                            \
        "A file that ends before its 13th row: the rows missing are empty to the reader, and "     \
        "saving writes them as rows of '-'.",                                                      \
        "normalize writes the missing rows as '-'.",                                               \
        "the missing rows written as '-'")                                                         \
    ROW(NoLineEnd, "no-line-end", Warning,                                                         \
        "the last line has no line end",                                                           \
        "The file's last row has no line end after it; saving writes CR LF there.",                \
        "normalize adds CR LF.",                                                                   \
        "CR LF added")                                                                             \
    ROW(ExtraLineEnd, "extra-line-end", Warning,                                                   \
        "line ends after the 13th row",                                                            \
        "Line ends after the 13th row, such as blank lines at the end of the file: the reader "    \
        "ignores them, and saving drops them.",                                                    \
        "normalize drops them.",                                                                   \
        "dropped")                                                                                 \
    ROW(ByteOrderMark, "byte-order-mark", Warning,                                                 \
        "a UTF-8 byte-order mark, read as three empty cells",                                      \
        "A UTF-8 byte-order mark (the bytes EF BB BF) at the start of the file: the reader takes " \
        "it for three empty cells at the start of the first row.",                                 \
        "normalize writes the three cells as '-'; save maps without a byte-order mark.",           \
        "written as three '-'")

#define KORRIDON_FILE_RULES(ROW)                                                                   \
    ROW(Unreadable, "unreadable", Error,                                                           \
        "a file that could not be read",                                                           \
        "A file that could not be opened or read (missing, a folder, not permitted, or 1 MiB and " \
        "more, larger than any map), so nothing in it was checked. Standard error says why too.",  \
        "Check the file's name and permissions; a map file is 364 bytes.",                         \
        nullptr)                                                                                   \
    ROW(NotShown, "not-shown", Note,                                                               \
        "diagnostics of a file beyond the first 100",                                              \
        "A file with more than 100 diagnostics: the first 100 are reported, and the others are "   \
        "counted in this one finding about the file.",                                             \
        "Fix the diagnostics shown (normalize fixes all but a read cut short) and check again.",   \
        nullptr)                                                                                   \
    ROW(WouldChange, "would-change", Warning,                                                      \
        "a file that normalize would rewrite",                                                     \
        "A file that is not in the written form, found by normalize --check: normalize would "     \
        "rewrite it.",                                                                             \
        "Run normalize on the file, or open and save it in the editor.",                           \
        "rewritten in the written form")
// clang-format on
