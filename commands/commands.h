#pragma once
// What korridon-map's commands share: the exit codes, reading a map file with its diagnostics,
// and each command's run on parsed arguments (printing to the given streams, returning the exit
// status), so that tests can call a command without its command line.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command_input.h"
#include "exit_status.h"
#include "field.h"
#include "map_file.h"
#include "map_scan.h"
#include "report_format.h"
#include "team_check.h"

// A usage error of the command context ("korridon-map render"): one line on err, exit 2.
int UsageError(std::FILE* err, const std::string& context, const std::string& what);

// Says on err that memory ran out, for a command that catches std::bad_alloc at its boundary.
int ReportOutOfMemory(std::FILE* err);

struct CheckOptions {
    bool bQuiet = false;
    const ReportFormatInfo* pFormat = ReportFormats().data();  // text
    TeamCheckOptions team;
};
int RunCheck(const std::vector<std::string>& files, const CheckOptions& options, std::FILE* out,
             std::FILE* err);

// A file that could not be read, as a finding of its own in a report.
void ReportUnreadable(CReport& report, const std::string& path, const std::string& reason);

// The format named by word, or a usage error of the command context ("check") on err.
bool TakeReportFormat(const std::string& word, const ReportFormatInfo*& pFormat,
                      const char* context, std::FILE* err);
// --format's line in a command's help: "text (the default), json, sarif, github or gitlab".
const char* FormatOptionHelp();
// The formats with their summaries, for a command's help.
std::string FormatsHelp();

struct NormalizeOptions {
    bool bCheck = false;
    bool bForce = false;
    bool bLfLineEnds = false;  // each LF ends a row, in files that hold no CR
    const ReportFormatInfo* pFormat = ReportFormats().data();  // of the --check report: text
};
int RunNormalize(const std::vector<std::string>& files, const NormalizeOptions& options,
                 std::FILE* out, std::FILE* err);

struct RenderOptions {
    std::string map;
    std::string output;   // "-" for the out stream
    std::string sprites;  // empty: ./sprite.bmp, else the sheet installed with the tool
    int32_t nScale = 1;
};
int RunRender(const RenderOptions& options, std::FILE* out, std::FILE* err);

struct DiffOptions {
    // OLD NEW; or what git passes an external diff: path old-file old-hex old-mode new-file
    // new-hex new-mode, two more (new path, similarity text) for a rename, or the path alone
    // for an unmerged one.
    std::vector<std::string> files;
    std::string png;      // empty: no picture
    std::string sprites;  // empty: ./sprite.bmp, else the sheet installed with the tool
    int32_t nScale = 1;
};

// Exit status: 0 when the levels are the same cell for cell, 1 when they differ, 2 on an error.
// Called in git's form, 0 whether they differ or not, since git takes any other status of an
// external diff for a failure.
int RunDiff(const DiffOptions& options, std::FILE* out, std::FILE* err);

struct MergeOptions {
    std::string base;
    std::string ours;
    std::string theirs;
    std::string output;   // empty: into OURS, as a git merge driver must; "-": standard output
    std::string name;     // the file named in the conflict lines; empty: the one written
    std::string png;      // empty: no picture
    std::string sprites;  // empty: ./sprite.bmp, else the sheet installed with the tool
    int32_t nScale = 1;
};

// Exit status: 0 merged cleanly, 1 conflicts (the result holds our kind in each), 2 when a side
// could not be read or was cut short (nothing written), or the result could not be written.
int RunMerge(const MergeOptions& options, std::FILE* out, std::FILE* err);

// Sets up the git repository of the current folder for levels: the line "PATTERN -text
// merge=korridon diff=korridon" in its .gitattributes, the drivers in its config. An empty pattern
// is *.txt. Exit status: 0 when set up (or already), 2 on any failure, with both files as they
// were.
int RunSetupGit(const std::string& pattern, std::FILE* out, std::FILE* err);
