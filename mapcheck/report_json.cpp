// korridon-map's own JSON: its shape is the man page's, and "version" changes when it does.

#include "level_texts.h"
#include "report_writers.h"
#include "shared_texts.h"
#include "text_codec.h"

#ifndef KORRIDON_VERSION
#error "KORRIDON_VERSION must be defined by the build"
#endif

namespace {

class CJsonReport final : public CBufferedReport {
  public:
    explicit CJsonReport(const ReportSetup& setup) : CBufferedReport(setup) {
        m_buffer += "{\"version\":1,\"tool\":{\"name\":\"";
        m_buffer += TOOL_NAME;
        m_buffer += "\",\"version\":\"" KORRIDON_VERSION "\"},\"command\":\"";
        m_buffer += setup.command;
        m_buffer += "\",\"findings\":[";
    }

    void Add(const Finding& finding) override {
        const RuleInfo& rule = RuleOf(finding);
        m_buffer += m_bFirst ? "\n{\"file\":" : ",\n{\"file\":";
        m_bFirst = false;
        AppendJsonString(m_buffer, finding.path);
        if (!IsUtf8(finding.path)) {
            // Lossless beside the readable form, so that a consumer can still open the file.
            m_buffer += ",\"file_bytes\":\"";
            m_buffer += PercentEncode(finding.path);
            m_buffer += '"';
        }
        if (finding.nLine > 0) {
            m_buffer += ",\"line\":";
            AppendNumber(m_buffer, finding.nLine);
            m_buffer += ",\"column\":";
            AppendNumber(m_buffer, finding.nColumn);
        } else {
            m_buffer += ",\"line\":null,\"column\":null";
        }
        m_buffer += ",\"severity\":\"";
        m_buffer += SeverityWord(rule.severity);
        m_buffer += "\",\"rule\":";
        AppendJsonString(m_buffer, rule.name);
        m_buffer += ",\"message\":";
        AppendJsonString(m_buffer, finding.message);
        m_buffer += ",\"fix\":";
        if (!rule.fix.empty()) {
            AppendJsonString(m_buffer, rule.fix);
        } else {
            m_buffer += "null";
        }
        m_buffer += '}';
        FlushIfFull();
    }

    void End(std::span<const SummaryCount> counts, const std::string& /*textSummary*/,
             int status) override {
        m_buffer += m_bFirst ? "],\"summary\":" : "\n],\"summary\":";
        AppendCounts(m_buffer, counts);
        m_buffer += ",\"status\":";
        AppendNumber(m_buffer, status);
        m_buffer += "}\n";
        Flush();
    }

  private:
    bool m_bFirst = true;
};

}  // namespace

std::unique_ptr<CReport> MakeJsonReport(const ReportSetup& setup) {
    return std::make_unique<CJsonReport>(setup);
}
