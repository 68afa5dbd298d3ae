// GitLab's code-quality report (a subset of Code Climate's issues): what the merge request's
// widget shows, matched between the two sides of the request by the fingerprint.

#include "report_writers.h"
#include "text_codec.h"

namespace {

const char* GitlabSeverity(Severity severity) {
    switch (severity) {
        case Severity::Note:
            return "info";
        case Severity::Warning:
            return "minor";
        case Severity::Error:
            return "major";
    }
    return "minor";
}

class CGitlabReport final : public CBufferedReport {
  public:
    explicit CGitlabReport(const ReportSetup& setup) : CBufferedReport(setup) { m_buffer += '['; }

    void Add(const Finding& finding) override {
        const RuleInfo& rule = RuleOf(finding);
        if (TakePath(finding.path)) {
            m_file.clear();
            AppendJsonString(m_file, m_servicePath);
        }
        m_buffer += m_bFirst ? "\n{\"description\":" : ",\n{\"description\":";
        m_bFirst = false;
        AppendJsonString(m_buffer, finding.message);
        m_buffer += ",\"check_name\":";
        AppendJsonString(m_buffer, rule.name);
        m_buffer += ",\"fingerprint\":\"";
        AppendFingerprint(rule.name, finding);
        m_buffer += "\",\"severity\":\"";
        m_buffer += GitlabSeverity(rule.severity);
        m_buffer += "\",\"location\":{\"path\":";
        m_buffer += m_file;
        m_buffer += ",\"lines\":{\"begin\":";
        AppendNumber(m_buffer, finding.nLine > 0 ? finding.nLine : 1);
        m_buffer += "}}}";
        FlushIfFull();
    }

    void End(std::span<const SummaryCount> /*counts*/, const std::string& /*textSummary*/,
             int /*status*/) override {
        m_buffer += m_bFirst ? "]\n" : "\n]\n";
        Flush();
    }

  private:
    bool m_bFirst = true;
    std::string m_file;
};

}  // namespace

std::unique_ptr<CReport> MakeGitlabReport(const ReportSetup& setup) {
    return std::make_unique<CGitlabReport>(setup);
}
