#pragma once
// check's and normalize --check's findings as a report, in one of the formats of the table
// (report_formats.cpp): the text format people read, korridon-map's own JSON, SARIF 2.1.0, GitHub
// workflow commands and GitLab's code-quality report. Each report is written as the findings
// come, so that its memory does not grow with the number of files.
//
// Adding a format: a file report_NAME.cpp with a class derived from CReport and its
// MakeNAMEReport (declared in report_writers.h), and one row in the table of report_formats.cpp.
// --format's values, its help and usage error, the completion and the tests' checks on the man
// page and README all come from the table; then give the format its section under REPORTS in
// packaging/korridon-map.1 and its word in README.md, which the tests ask for.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "map_scan.h"
#include "rules.h"

struct Finding {
    std::string_view path;  // as the command was given it: any bytes
    int64_t nLine = 0;      // from 1; 0 for the file as a whole
    int64_t nColumn = 0;    // from 1, in bytes
    int64_t nLength = 0;    // the bytes the finding covers from there on the line; 0 for a point
    // The bytes of that line without its line end; empty when the report does not ask for it.
    std::string_view lineText;
    size_t nRule = 0;  // into the report's rules
    std::string_view message;
};

struct SummaryCount {
    const char* name;
    long long nCount;
};

// What a report is begun with.
struct ReportSetup {
    const char* command;              // "check", "normalize --check": named in some formats
    std::span<const RuleInfo> rules;  // what Finding::nRule counts in; outlives the report
    std::FILE* out;
};

class CReport {
  public:
    CReport() = default;
    CReport(const CReport&) = delete;
    CReport& operator=(const CReport&) = delete;
    virtual ~CReport() = default;
    // Whether Finding::lineText is wanted: finding a line's end costs a little for each finding.
    virtual bool WantsLineText() const { return true; }
    virtual void Add(const Finding& finding) = 0;
    // Ends the report: the counts, the summary line of the text format (for the formats that
    // people read in a log too; may be empty) and the exit status. Write errors are left in the
    // stream's error flag for the caller's flush to report.
    virtual void End(std::span<const SummaryCount> counts, const std::string& textSummary,
                     int status) = 0;
};

// One row of the table of formats.
struct ReportFormatInfo {
    const char* name;     // --format's value
    const char* summary;  // one line, for the help
    std::unique_ptr<CReport> (*Make)(const ReportSetup& setup);
    // A file's name as standard error gives it beside this format's report: escaped as the
    // format escapes, so that nothing that reads the log (GitHub's runner reads workflow commands
    // from standard error too) takes a name for anything but a name.
    std::string (*ShownName)(std::string_view path);
};

// The table, the default (text) first.
std::span<const ReportFormatInfo> ReportFormats();
// The row named word, or nullptr.
const ReportFormatInfo* FindReportFormat(std::string_view word);
inline bool IsTextFormat(const ReportFormatInfo& format) {
    return &format == ReportFormats().data();
}
// "text, json, sarif, github or gitlab"
std::string ReportFormatNames();

// The lines of a file's bytes, found as the findings ask for them: each line is searched for its
// end once, however many findings it has.
class CLineFinder {
  public:
    CLineFinder(const uint8_t* pData, size_t nSize);
    // The line that starts at nStart, without its line end.
    std::string_view LineAt(size_t nStart);

  private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nStart = SIZE_MAX;
    size_t m_nEnd = 0;
};

// One diagnostic of a file's bytes, its rule the built-in one of its kind.
void ReportDiagnostic(CReport& report, std::string_view path, CLineFinder& lines,
                      const MapDiagnostic& diagnostic);
// The diagnostics of a scan, in file order, then the note on those not kept, then a cut read's.
// pApplies, when given, says for each MapProblem whether its rule applies to the file: the
// diagnostics of the others are left out, and not counted in the note either.
void ReportScan(CReport& report, std::string_view path, const uint8_t* pData, size_t nSize,
                const MapScan& scan, const bool* pApplies = nullptr);
// The note on a file's findings beyond the ones reported.
void ReportNotShown(CReport& report, std::string_view path, int64_t nNotShown);

// The escaping of GitHub's workflow commands: in the message %, CR and LF; in a property's value
// ':' and ',' as well. Bytes that are not UTF-8 become U+FFFD.
std::string GithubMessage(std::string_view text);
std::string GithubProperty(std::string_view text);
