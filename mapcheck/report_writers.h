#pragma once
// What the report formats' writers share, and each writer's entry, for the table of formats in
// report_formats.cpp. One file a format: report_text.cpp, report_json.cpp, report_sarif.cpp,
// report_github.cpp, report_gitlab.cpp.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iterator>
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

// FNV-1a, 64 bits: small and well known; the fingerprint needs to tell findings apart, not to
// stand up to anyone.
class CFnv1a {
  public:
    void Add(std::string_view text) {
        for (const char c : text) {
            m_nHash = (m_nHash ^ static_cast<uint8_t>(c)) * 0x100000001B3ULL;
        }
        // A separator, so that ("ab", "c") and ("a", "bc") differ.
        m_nHash = (m_nHash ^ 0xFFU) * 0x100000001B3ULL;
    }
    // A number as its decimal digits.
    void Add(int64_t n) {
        char digits[24];
        const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), n);
        Add(std::string_view(digits, static_cast<size_t>(end.ptr - digits)));
    }
    // 16 hexadecimal digits.
    void AppendHex(std::string& out) const {
        static constexpr char HEX[] = "0123456789abcdef";
        char digits[16];
        for (size_t i = 0; i < sizeof digits; ++i) {
            digits[i] = HEX[(m_nHash >> (60 - 4 * i)) & 0xF];
        }
        out.append(digits, sizeof digits);
    }

  private:
    uint64_t m_nHash = 0xCBF29CE484222325ULL;
};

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

    // The fingerprint of a finding of the path taken last, 16 hexadecimal digits: the same
    // finding in the same file gets the same one in every run (GitLab's fingerprint, SARIF's
    // partialFingerprints). A hash of the path as the report gives it, the rule, the line, the
    // column and the line's text.
    void AppendFingerprint(std::string_view ruleName, const Finding& finding);

    static constexpr size_t FLUSH_BYTES = size_t{1} << 16;

    std::string m_buffer;
    std::string m_root;  // the working folder; empty when it is gone
    std::string m_servicePath;
    bool m_bInside = false;
    std::span<const RuleInfo> m_rules;

  private:
    CFnv1a m_pathHash;
    std::FILE* m_out;
    bool m_bHavePath = false;
    std::string m_lastPath;
};
