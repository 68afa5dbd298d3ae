#pragma once
// What the report formats' writers share, and each writer's entry, for the table of formats in
// report_formats.cpp. One file a format: report_text.cpp, report_json.cpp, report_sarif.cpp,
// report_github.cpp, report_gitlab.cpp.

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "report_format.h"

std::unique_ptr<CReport> MakeTextReport(const ReportSetup& setup);
std::unique_ptr<CReport> MakeJsonReport(const ReportSetup& setup);
std::unique_ptr<CReport> MakeSarifReport(const ReportSetup& setup);
std::unique_ptr<CReport> MakeGithubReport(const ReportSetup& setup);
std::unique_ptr<CReport> MakeGitlabReport(const ReportSetup& setup);

// A name on standard error beside a JSON report: escaped as a JSON string's content.
std::string JsonShownName(std::string_view path);

void AppendNumber(std::string& out, long long n);

// {"checked":3,"clean":1,...}
void AppendCounts(std::string& out, std::span<const SummaryCount> counts);

// The fingerprint of a finding: the same finding in the same file gets the same one in every run
// (GitLab's fingerprint, SARIF's partialFingerprints). servicePath is the path as the report
// gives it.
std::string FindingFingerprint(std::string_view servicePath, std::string_view ruleName,
                               const Finding& finding);

// A report built in one buffer and written in pieces of about 64 KiB.
class CBufferedReport : public CReport {
  protected:
    explicit CBufferedReport(const ReportSetup& setup);

    const RuleInfo& RuleOf(const Finding& finding) const { return m_rules[finding.nRule]; }
    void FlushIfFull() {
        if (m_buffer.size() >= FLUSH_BYTES) {
            Flush();
        }
    }
    void Flush();

    // The path as a service places it: relative to the working folder where it lies inside it.
    // Worked out once for the findings of a file, which come one after another; true when the
    // path is another than the last one's.
    bool TakePath(std::string_view path);

    static constexpr size_t FLUSH_BYTES = size_t{1} << 16;

    std::string m_buffer;
    std::string m_root;  // the working folder; empty when it is gone
    std::string m_servicePath;
    bool m_bInside = false;
    std::span<const RuleInfo> m_rules;

  private:
    std::FILE* m_out;
    bool m_bHavePath = false;
    std::string m_lastPath;
};
