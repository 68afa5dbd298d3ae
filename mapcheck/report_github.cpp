// GitHub's workflow commands: GitHub turns each into an annotation on the file's line; other
// lines stay in the log as they are. A step shows at most 10 annotations of each type, so when
// more were written a notice at the end says how many, and where all of them are.

#include <array>

#include "level_texts.h"
#include "report_writers.h"
#include "shared_texts.h"
#include "text_codec.h"
#include "text_format.h"

namespace {

// What GitHub shows of each type of annotation in one step.
constexpr long long SHOWN_A_TYPE = 10;

constexpr std::array<const char*, 3> COMMANDS = {"::notice", "::warning", "::error"};
constexpr std::array<const char*, 3> TYPE_WORDS = {"notice", "warning", "error"};

class CGithubReport final : public CBufferedReport {
  public:
    explicit CGithubReport(const ReportSetup& setup) : CBufferedReport(setup) {}

    void Add(const Finding& finding) override {
        const RuleInfo& rule = RuleOf(finding);
        if (TakePath(finding.path)) {
            m_file = GithubProperty(m_servicePath);
        }
        const auto type = static_cast<size_t>(rule.severity);
        ++m_nWritten[type];
        m_buffer += COMMANDS[type];
        m_buffer += " file=";
        m_buffer += m_file;
        if (finding.nLine > 0) {
            m_buffer += ",line=";
            AppendNumber(m_buffer, finding.nLine);
            m_buffer += ",col=";
            AppendNumber(m_buffer, finding.nColumn);
        }
        m_buffer += ",title=";
        m_buffer += GithubProperty(std::string(TOOL_NAME) + " " + std::string(rule.name));
        m_buffer += "::";
        m_buffer += GithubMessage(finding.message);
        m_buffer += '\n';
        FlushIfFull();
    }

    void End(std::span<const SummaryCount> /*counts*/, const std::string& textSummary,
             int /*status*/) override {
        std::string hidden;
        for (size_t type = COMMANDS.size(); type-- > 0;) {
            if (m_nWritten[type] > SHOWN_A_TYPE) {
                hidden += hidden.empty() ? "" : ", ";
                hidden += Printf(TEXT_GITHUB_WRITTEN, m_nWritten[type], TYPE_WORDS[type]);
            }
        }
        if (!hidden.empty()) {
            m_buffer += "::notice title=";
            m_buffer += GithubProperty(std::string(TOOL_NAME) + " " + TEXT_GITHUB_HIDDEN_TITLE);
            m_buffer += "::";
            m_buffer += GithubMessage(Printf(TEXT_GITHUB_HIDDEN, hidden.c_str(), SHOWN_A_TYPE));
            m_buffer += '\n';
        }
        if (!textSummary.empty()) {
            m_buffer += GithubMessage(textSummary);
            m_buffer += '\n';
        }
        Flush();
    }

  private:
    std::string m_file;
    std::array<long long, 3> m_nWritten{};
};

}  // namespace

std::unique_ptr<CReport> MakeGithubReport(const ReportSetup& setup) {
    return std::make_unique<CGithubReport>(setup);
}

std::string GithubMessage(std::string_view text) {
    std::string escaped;
    for (const char c : ValidUtf8(text)) {
        if (c == '%') {
            escaped += "%25";
        } else if (c == '\r') {
            escaped += "%0D";
        } else if (c == '\n') {
            escaped += "%0A";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string GithubProperty(std::string_view text) {
    std::string escaped;
    for (const char c : GithubMessage(text)) {
        if (c == ':') {
            escaped += "%3A";
        } else if (c == ',') {
            escaped += "%2C";
        } else {
            escaped += c;
        }
    }
    return escaped;
}
