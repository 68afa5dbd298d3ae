// SARIF 2.1.0, as code scanning reads it: every rule with its descriptions, help and default
// level; each result with its level, its region (start and end) and a partial fingerprint, so
// that an upload keeps an alert the same from run to run.

#include "report_writers.h"
#include "shared_texts.h"
#include "text_codec.h"

#ifndef KORRIDON_VERSION
#error "KORRIDON_VERSION must be defined by the build"
#endif

namespace {

constexpr const char* SARIF_SCHEMA =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";
constexpr const char* SRCROOT = "%SRCROOT%";
// The key of the partial fingerprint: ours, versioned, so that a change of the hash is a new key.
constexpr const char* FINGERPRINT_KEY = "korridonFinding/v1";

void AppendText(std::string& out, const char* key, std::string_view text) {
    out += ",\"";
    out += key;
    out += "\":{\"text\":";
    AppendJsonString(out, text);
    out += '}';
}

class CSarifReport final : public CBufferedReport {
  public:
    explicit CSarifReport(const ReportSetup& setup) : CBufferedReport(setup) {
        m_buffer += "{\"$schema\":\"";
        m_buffer += SARIF_SCHEMA;
        m_buffer += "\",\"version\":\"2.1.0\",\"runs\":[{\"tool\":{\"driver\":{\"name\":\"";
        m_buffer += TOOL_NAME;
        m_buffer += "\",\"version\":\"" KORRIDON_VERSION
                    "\",\"semanticVersion\":\"" KORRIDON_VERSION "\",\"rules\":[";
        for (size_t i = 0; i < m_rules.size(); ++i) {
            const RuleInfo& rule = m_rules[i];
            m_buffer += i == 0 ? "\n{\"id\":" : ",\n{\"id\":";
            AppendJsonString(m_buffer, rule.name);
            AppendText(m_buffer, "shortDescription", rule.summary);
            AppendText(m_buffer, "fullDescription", rule.description);
            AppendText(m_buffer, "help", rule.help);
            m_buffer += ",\"defaultConfiguration\":{\"level\":\"";
            m_buffer += SeverityWord(rule.severity);
            m_buffer += "\"}}";
        }
        m_buffer += "]}}";
        if (!m_root.empty()) {
            // A folder URI ends in '/', so that the relative URIs resolve inside it.
            m_buffer += ",\"originalUriBaseIds\":{\"";
            m_buffer += SRCROOT;
            m_buffer += "\":{\"uri\":\"file://";
            m_buffer += PercentEncode(m_root);
            m_buffer += m_root.back() == '/' ? "\"}}" : "/\"}}";
        }
        // Columns in UTF-16 code units, as SARIF counts them unless told otherwise, said anyway.
        m_buffer += ",\"columnKind\":\"utf16CodeUnits\",\"results\":[";
    }

    void Add(const Finding& finding) override {
        const RuleInfo& rule = RuleOf(finding);
        if (TakePath(finding.path)) {
            SetArtifact();
        }
        m_buffer += m_bFirst ? "\n{\"ruleId\":" : ",\n{\"ruleId\":";
        m_bFirst = false;
        AppendJsonString(m_buffer, rule.name);
        m_buffer += ",\"ruleIndex\":";
        AppendNumber(m_buffer, static_cast<long long>(finding.nRule));
        m_buffer += ",\"level\":\"";
        m_buffer += SeverityWord(rule.severity);
        m_buffer += "\",\"message\":{\"text\":";
        AppendJsonString(m_buffer, finding.message);
        m_buffer += "},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":";
        m_buffer += m_artifact;
        if (finding.nLine > 0) {
            const int64_t nStart = Utf16Column(finding.lineText, finding.nColumn);
            // The end column is the one after the region; a point (the end of a file) is an
            // empty region, start and end alike.
            const int64_t nEnd =
                finding.nLength > 0
                    ? Utf16Column(finding.lineText, finding.nColumn + finding.nLength)
                    : nStart;
            m_buffer += ",\"region\":{\"startLine\":";
            AppendNumber(m_buffer, finding.nLine);
            m_buffer += ",\"startColumn\":";
            AppendNumber(m_buffer, nStart);
            m_buffer += ",\"endLine\":";
            AppendNumber(m_buffer, finding.nLine);
            m_buffer += ",\"endColumn\":";
            AppendNumber(m_buffer, nEnd);
            m_buffer += '}';
        } else {
            // Code scanning places only results with a line: one about the whole file gets its
            // first, the whole of it.
            m_buffer += ",\"region\":{\"startLine\":1,\"endLine\":1}";
        }
        m_buffer += "}}],\"partialFingerprints\":{\"";
        m_buffer += FINGERPRINT_KEY;
        m_buffer += "\":\"";
        AppendFingerprint(rule.name, finding);
        m_buffer += "\"}}";
        FlushIfFull();
    }

    void End(std::span<const SummaryCount> counts, const std::string& /*textSummary*/,
             int status) override {
        m_buffer += m_bFirst ? "]" : "\n]";
        m_buffer += ",\"invocations\":[{\"executionSuccessful\":";
        m_buffer += status == 2 ? "false" : "true";  // 2: a file could not be read
        m_buffer += ",\"exitCode\":";
        AppendNumber(m_buffer, status);
        m_buffer += ",\"properties\":{\"summary\":";
        AppendCounts(m_buffer, counts);
        m_buffer += "}}]}]}\n";
        Flush();
    }

  private:
    // The artifact location that the results of a file share.
    void SetArtifact() {
        m_artifact = "{\"uri\":\"";
        if (!m_bInside) {
            m_artifact += "file://";
        }
        m_artifact += PercentEncode(m_servicePath);
        m_artifact += '"';
        if (m_bInside) {
            m_artifact += ",\"uriBaseId\":\"";
            m_artifact += SRCROOT;
            m_artifact += '"';
        }
        m_artifact += '}';
    }

    bool m_bFirst = true;
    std::string m_artifact;
};

}  // namespace

std::unique_ptr<CReport> MakeSarifReport(const ReportSetup& setup) {
    return std::make_unique<CSarifReport>(setup);
}
