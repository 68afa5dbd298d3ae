// The text format, as compilers write diagnostics, so that editors and CI logs find the place:
// FILE:LINE:COLUMN: SEVERITY: MESSAGE [RULE], FILE: SEVERITY: MESSAGE [RULE] for a finding about
// the file as a whole, then the summary line. A file that cannot be read is said on standard
// error, as every command says it, and not again here.

#include "report_writers.h"

namespace {

class CTextReport final : public CBufferedReport {
  public:
    explicit CTextReport(const ReportSetup& setup) : CBufferedReport(setup) {}

    bool WantsLineText() const override { return false; }

    void Add(const Finding& finding) override {
        if (finding.nRule == RuleIndex(FileRule::Unreadable)) {
            return;
        }
        const RuleInfo& rule = RuleOf(finding);
        m_buffer += finding.path;
        if (finding.nLine > 0) {
            m_buffer += ':';
            AppendNumber(m_buffer, finding.nLine);
            m_buffer += ':';
            AppendNumber(m_buffer, finding.nColumn);
        }
        m_buffer += ": ";
        m_buffer += SeverityWord(rule.severity);
        m_buffer += ": ";
        m_buffer += finding.message;
        m_buffer += " [";
        m_buffer += rule.name;
        m_buffer += "]\n";
        FlushIfFull();
    }

    void End(std::span<const SummaryCount> /*counts*/, const std::string& textSummary,
             int /*status*/) override {
        m_buffer += textSummary;
        m_buffer += '\n';
        Flush();
    }
};

}  // namespace

std::unique_ptr<CReport> MakeTextReport(const ReportSetup& setup) {
    return std::make_unique<CTextReport>(setup);
}
