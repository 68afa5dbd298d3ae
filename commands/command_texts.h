#pragma once
// Every text korridon-map's commands print. The tool speaks English, like the compilers and CI
// tools whose output format it shares. The libraries below the commands keep the texts they make
// themselves (shared_texts.h, output_texts.h, level_texts.h, picture_texts.h, tiled_texts.h); a
// command has them all here but the Tiled library's.

#include "level_texts.h"
#include "output_texts.h"
#include "picture_texts.h"
#include "shared_texts.h"

constexpr const char* TEXT_TOO_LARGE_REASON =
    "1 MiB or more, larger than any map (a map is 364 bytes)";

constexpr const char* TEXT_CHECK_SUMMARY = "%d file%s checked, %d clean, %lld diagnostic%s";
constexpr const char* TEXT_CHECK_UNREADABLE = ", %d unreadable";
// The messages of the findings about a file as a whole, in check's reports.
constexpr const char* TEXT_UNREADABLE_MESSAGE = "cannot read: %s";
constexpr const char* TEXT_WOULD_CHANGE_MESSAGE = "would change";

constexpr const char* TEXT_NORMALIZED = "%s: normalized\n";
constexpr const char* TEXT_WOULD_CHANGE = "%s: would change\n";
constexpr const char* TEXT_REFUSED =
    "%s: refused: normalizing would drop what the read did not reach (--force drops it)\n";
constexpr const char* TEXT_IMPORT_REFUSED =
    "%s: refused: replacing it would drop what its read did not reach (--force replaces it)\n";
constexpr const char* TEXT_LF_REFUSED_CR =
    "%s: refused: it holds a CR, so its LFs are not the row ends git took the CRs from "
    "(normalize it without --lf-line-ends)\n";
constexpr const char* TEXT_LF_REFUSED_CUT =
    "%s: refused: even with LF as the row end its read is cut short; not a level\n";

// Errors on stderr: "korridon-map: " comes before each.
constexpr const char* TEXT_CANNOT_READ = "%s: cannot read: %s\n";
// export and import, when the program that runs them cannot be started.
constexpr const char* TEXT_CANNOT_RUN_TILED = "cannot run %s for %s: %s\n";
constexpr const char* TEXT_TOO_LARGE =
    "%s: cannot read: 1 MiB or more, larger than any map (a map is 364 bytes)\n";
// The file, then what the command does with the field: "rendering", "exporting", "comparing".
constexpr const char* TEXT_SHOWN_CUT_SHORT =
    "%s: %s the part that was read, as the editor shows it\n";

// render, diff and merge: their pictures, on stderr after "korridon-map: ".
constexpr const char* TEXT_CANNOT_ENCODE = "%s: cannot encode the PNG: %s\n";
constexpr const char* TEXT_NO_SPRITES = "%s: cannot load the sprite sheet\n";
constexpr const char* TEXT_NO_DEFAULT_SPRITES =
    "no sprite sheet found (%s); rendering the grid alone\n";

// export and import: their files, on stderr after "korridon-map: ".
constexpr const char* TEXT_TILED_FILE_TOO_LARGE = "larger than 8 MiB";
constexpr const char* TEXT_TILED_UNKNOWN_FORMAT =
    "%s: the extension says neither TMX (.tmx) nor Tiled JSON (%s)\n";
constexpr const char* TEXT_TILED_BAD_SHEET =
    "%s: the sprite sheet cannot become a tileset: it needs at least 112 x 16 pixels, seven "
    "16 x 16 tiles in its top row\n";
constexpr const char* TEXT_TILED_NO_SHEET = "%s: cannot load the sprite sheet\n";
constexpr const char* TEXT_TILED_NO_DEFAULT_SHEET =
    "no sprite sheet found (%s); a Tiled map needs one for its tileset\n";
constexpr const char* TEXT_TILED_CANNOT_WRITE_MAP = "%s: cannot write the Tiled map: %s\n";
constexpr const char* TEXT_TILED_CANNOT_WRITE_TILESET = "%s: cannot write the tileset: %s\n";
constexpr const char* TEXT_TILED_UNKNOWN_TILESET_FORMAT =
    "%s: the extension says neither a TMX tileset (.tsx) nor a Tiled JSON one (.tsj)\n";
constexpr const char* TEXT_IMPORT_NOTHING_WRITTEN = "%s: not imported; nothing written\n";

// setup-git. Its failures, on stderr after "korridon-map: ".
constexpr const char* TEXT_NOT_IN_REPOSITORY =
    "setup-git: not in a git work tree, nothing written (%s)";
constexpr const char* TEXT_GIT_NOT_RUN = "git could not be run";
constexpr const char* TEXT_GIT_EXITED = "git exited with %d";
constexpr const char* TEXT_ATTRIBUTES_REFUSED = "%s: refused, nothing written: %s";
constexpr const char* TEXT_ATTRIBUTES_LINK = "a symbolic link, not the repository's own file";
constexpr const char* TEXT_ATTRIBUTES_NOT_REGULAR = "not a regular file";
constexpr const char* TEXT_ATTRIBUTES_TOO_LARGE = "1 MiB or more";
// The last %s: whether the keys set before the failure were put back.
constexpr const char* TEXT_ATTRIBUTES_NOT_WRITTEN = "%s: cannot write: %s; %s";
constexpr const char* TEXT_GIT_SET_FAILED = "setup-git: git config %s failed: %s; %s";
constexpr const char* TEXT_CONFIG_PUT_BACK = "the repository's config was put back as it was";
constexpr const char* TEXT_CONFIG_NOT_PUT_BACK =
    "the repository's config could not all be put back as it was";
constexpr const char* TEXT_GIT_CONFIG_FAILED =
    "setup-git: git config %s failed, nothing written: %s";
constexpr const char* TEXT_GIT_ROLLBACK_FAILED =
    "setup-git: git config %s could not be put back as it was: %s";
constexpr const char* TEXT_CONFIG_MANY_VALUES =
    "setup-git: %s has %zu values in the repository's config, nothing written (git config "
    "--unset-all %s removes them)";
// What it did, on stdout.
constexpr const char* TEXT_SETUP_ADDED = "%s: added '%s'\n";
constexpr const char* TEXT_SETUP_ALREADY = "%s: already holds '%s'\n";
constexpr const char* TEXT_SETUP_SET = "git config %s: set to '%s'\n";
constexpr const char* TEXT_SETUP_REPLACED = "git config %s: set to '%s' (was '%s')\n";
constexpr const char* TEXT_SETUP_KEPT = "git config %s: already '%s'\n";

// Usage errors: one line, then exit 2.
constexpr const char* TEXT_USAGE_ERROR = "%s: %s (try '%s --help')\n";
constexpr const char* TEXT_NO_COMMAND = "no command given";
constexpr const char* TEXT_UNKNOWN_COMMAND = "unknown command '%s'";
constexpr const char* TEXT_UNKNOWN_OPTION = "unknown option '%s'";
constexpr const char* TEXT_MISSING_VALUE = "option '%s' needs a value";
constexpr const char* TEXT_NO_OPERAND = "no %s given";
constexpr const char* TEXT_ONLY_ONE_OPERAND = "only one %s, got '%s' as well";
constexpr const char* TEXT_EXTRA_OPERAND = "unexpected operand '%s'";
// The word, then the formats: "text, json, sarif, github or gitlab".
constexpr const char* TEXT_BAD_FORMAT = "unknown format '%s' (%s)";
constexpr const char* TEXT_QUIET_FORMAT = "--quiet is for the text format only";
constexpr const char* TEXT_FORMAT_NEEDS_CHECK = "--format needs --check";
constexpr const char* TEXT_LF_WITH_FORCE = "--lf-line-ends refuses what --force would drop";
constexpr const char* TEXT_BAD_PATTERN =
    "'%s' is not one .gitattributes pattern (no blanks, and not #, !, \" or [attr] first)";
constexpr const char* TEXT_BAD_SCALE = "scale '%s' is not a whole number from 1 to 16";

// --version as GNU programs give it: the program, its package and version on the first line, then
// the copyright and the licence.
constexpr const char* TEXT_VERSION =
    "korridon-map (korridon-editor) %s\n"
    "Copyright (C) %s\n"
    "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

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
// The tool's help ends with where bugs go: the addresses the build was configured with.
constexpr const char* TEXT_HELP_REPORT_BUGS = "\nReport bugs to: %s\n";
constexpr const char* TEXT_HELP_HOME_PAGE = "korridon-editor home page: <%s>\n";
constexpr const char* TEXT_HELP_NO_BUG_ADDRESS =
    "\nReport bugs to the maintainer of this build of korridon-editor; it was built without an "
    "address (KORRIDON_BUG_TRACKER).\n";
// check's and normalize's help after the options, each with its list from the table.
constexpr const char* TEXT_HELP_FORMATS = "\nFormats (--format):\n";
constexpr const char* TEXT_HELP_RULES = "Rules (see man korridon-map):\n";

// korridon-map sheet: what the editor's loader makes of a sprite sheet, and pictures made for it.
// Verdicts of sheet check, one line a file; the header fields follow in parentheses.
constexpr const char* TEXT_SHEET_READY = "%s: loads: %d x %d pixels, all seven frames (%s)\n";
constexpr const char* TEXT_SHEET_TOO_SMALL = "%s: loads, but too small: %s (%s)\n";
constexpr const char* TEXT_SHEET_REFUSED = "%s: refused: %s (%s)\n";
constexpr const char* TEXT_SHEET_SUMMARY =
    "%d sheet%s checked: %d with all seven frames, %d too small, %d refused";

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

// A team's rules (korridon.toml). After "FILE:LINE:COLUMN" of the config:
constexpr const char* TEXT_CONFIG_ERROR = ": error: %s\n";
constexpr const char* TEXT_UNKNOWN_RULE = "unknown rule '%s' in %s";
constexpr const char* TEXT_ISOLATED_CONFIG = "--isolated takes no config, and --config names one";
