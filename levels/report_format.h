#pragma once
// check's and normalize --check's findings for CI services and code review: korridon-map's own
// JSON, SARIF 2.1.0, GitHub workflow commands and GitLab's code-quality report. Each report is
// written as the findings come, so that its memory does not grow with the number of files.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "map_scan.h"

enum class ReportFormat { Text, Json, Sarif, Github, Gitlab };

// "text", "json", "sarif", "github", "gitlab"; false for any other word.
bool ParseReportFormat(std::string_view word, ReportFormat& format);

enum class Severity { Note, Warning, Error };

// A kind of finding: a kind of map diagnostic, or one of the findings about a file as a whole.
struct ReportRule {
    const char* name;  // stable: what a CI service keys its findings by
    const char* summary;
    const char* fix;  // what normalize does about it; nullptr: nothing
    Severity severity;
};

// Every rule, the map diagnostics first in the order of MapProblem.
std::span<const ReportRule> ReportRules();
constexpr size_t RULE_UNREADABLE = static_cast<size_t>(LAST_MAP_PROBLEM) + 1;
constexpr size_t RULE_NOT_SHOWN = RULE_UNREADABLE + 1;
constexpr size_t RULE_WOULD_CHANGE = RULE_NOT_SHOWN + 1;
inline size_t RuleOf(MapProblem problem) {
    return static_cast<size_t>(problem);
}

struct Finding {
    std::string_view path;      // as the command was given it: any bytes
    int64_t nLine = 0;          // from 1; 0 for the file as a whole
    int64_t nColumn = 0;        // from 1, in bytes
    std::string_view lineText;  // the bytes of that line without its line end
    size_t nRule = 0;           // into ReportRules()
    std::string_view message;
};

struct SummaryCount {
    const char* name;
    long long nCount;
};

class CReport {
  public:
    CReport() = default;
    CReport(const CReport&) = delete;
    CReport& operator=(const CReport&) = delete;
    virtual ~CReport() = default;
    virtual void Add(const Finding& finding) = 0;
    // Ends the report: the counts, the summary line as the text format prints it (for the formats
    // that people read in a log too; may be empty) and the exit status. Write errors are left in
    // the stream's error flag for the caller's flush to report.
    virtual void End(std::span<const SummaryCount> counts, const std::string& textSummary,
                     int status) = 0;
};

// Begins a report in a structured format (not Text) on out; command names the command in it
// ("check", "normalize --check").
std::unique_ptr<CReport> MakeReport(ReportFormat format, const char* command, std::FILE* out);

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

// One diagnostic of a file's bytes.
void ReportDiagnostic(CReport& report, std::string_view path, CLineFinder& lines,
                      const MapDiagnostic& diagnostic);
// The diagnostics of a scan, in the text format's order, with the note on those not kept.
void ReportScan(CReport& report, std::string_view path, const uint8_t* pData, size_t nSize,
                const MapScan& scan);

// The pieces, for the tests.
// A JSON string of the bytes, quotes included; each byte that is not part of valid UTF-8 becomes
// U+FFFD, so the document is always valid whatever a file name holds.
void AppendJsonString(std::string& out, std::string_view text);
// Percent-encodes every byte but the unreserved characters of RFC 3986 and '/'.
std::string PercentEncode(std::string_view path);
// The escaping of GitHub's workflow commands: in the message %, CR and LF; in a property's value
// ':' and ',' as well. Bytes that are not UTF-8 become U+FFFD.
std::string GithubMessage(std::string_view text);
std::string GithubProperty(std::string_view text);
// The column in UTF-16 code units (SARIF's default) of the byte column in the line.
int64_t Utf16Column(std::string_view lineText, int64_t nByteColumn);
// The path relative to the folder root (absolute, normalized) when it lies inside it, else
// absolute; bInside tells which.
std::string PathFromRoot(std::string_view path, const std::string& root, bool& bInside);
