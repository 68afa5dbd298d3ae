#include "report_format.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

#include "level_texts.h"
#include "output_texts.h"
#include "text_format.h"

#ifndef KORRIDON_VERSION
#error "KORRIDON_VERSION must be defined by the build"
#endif

namespace {

// The output is built in one buffer and written in pieces of about this size.
constexpr size_t FLUSH_BYTES = size_t{1} << 16;

// The length of the valid UTF-8 sequence at p, or 0 when the byte there starts none (overlong
// forms, surrogates and values past U+10FFFF included).
size_t Utf8Length(const uint8_t* p, size_t n) {
    const uint8_t b0 = p[0];
    if (b0 < 0x80) {
        return 1;
    }
    auto cont = [p, n](size_t i, uint8_t lo = 0x80, uint8_t hi = 0xBF) {
        return i < n && p[i] >= lo && p[i] <= hi;
    };
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        return cont(1) ? 2 : 0;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const uint8_t lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const uint8_t hi = b0 == 0xED ? 0x9F : 0xBF;
        return cont(1, lo, hi) && cont(2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const uint8_t lo = b0 == 0xF0 ? 0x90 : 0x80;
        const uint8_t hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

const uint8_t* Bytes(std::string_view text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ValidUtf8(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    const uint8_t* p = Bytes(text);
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8Length(p + i, text.size() - i);
        if (n == 0) {
            valid += "\xEF\xBF\xBD";
            ++i;
        } else {
            valid.append(text.data() + i, n);
            i += n;
        }
    }
    return valid;
}

bool IsUtf8(std::string_view text) {
    const uint8_t* p = Bytes(text);
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8Length(p + i, text.size() - i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

void AppendNumber(std::string& out, long long n) {
    char text[24];
    const int nLength = std::snprintf(text, sizeof text, "%lld", n);
    out.append(text, static_cast<size_t>(nLength));
}

std::string CurrentFolder() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            return buffer.data();
        }
        if (errno != ERANGE) {
            return std::string();  // a folder removed under us: paths are then given as they are
        }
        buffer.resize(buffer.size() * 2);
    }
}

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
    std::string Hex() const { return Printf("%016llx", static_cast<unsigned long long>(m_nHash)); }

  private:
    uint64_t m_nHash = 0xCBF29CE484222325ULL;
};

const char* SeverityWord(Severity severity) {
    switch (severity) {
        case Severity::Note:
            return "note";
        case Severity::Warning:
            return "warning";
        case Severity::Error:
            return "error";
    }
    return "warning";
}

class CBufferedReport : public CReport {
  protected:
    explicit CBufferedReport(std::FILE* out) : m_out(out) { m_buffer.reserve(FLUSH_BYTES * 2); }

    void FlushIfFull() {
        if (m_buffer.size() >= FLUSH_BYTES) {
            Flush();
        }
    }
    void Flush() {
        if (!m_buffer.empty()) {
            std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out);
            m_buffer.clear();
        }
    }

    // The path as a service places it: relative to the working folder where it lies inside it.
    // Worked out once for the findings of a file, which come one after another; true when the
    // path is another than the last one's.
    bool TakePath(std::string_view path) {
        if (m_bHavePath && path == m_lastPath) {
            return false;
        }
        m_lastPath.assign(path);
        m_servicePath = PathFromRoot(path, m_root, m_bInside);
        m_bHavePath = true;
        return true;
    }

    std::string m_buffer;
    std::string m_root = CurrentFolder();

    std::string m_servicePath;
    bool m_bInside = false;

  private:
    std::FILE* m_out;
    bool m_bHavePath = false;
    std::string m_lastPath;
};

void AppendCounts(std::string& out, std::span<const SummaryCount> counts) {
    out += '{';
    for (size_t i = 0; i < counts.size(); ++i) {
        out += i == 0 ? "\"" : ",\"";
        out += counts[i].name;
        out += "\":";
        AppendNumber(out, counts[i].nCount);
    }
    out += '}';
}

// korridon-map's own JSON: its shape is the man page's, and "version" changes when it does.
class CJsonReport final : public CBufferedReport {
  public:
    CJsonReport(const char* command, std::FILE* out) : CBufferedReport(out) {
        m_buffer += "{\"version\":1,\"tool\":{\"name\":\"";
        m_buffer += TOOL_NAME;
        m_buffer += "\",\"version\":\"" KORRIDON_VERSION "\"},\"command\":\"";
        m_buffer += command;
        m_buffer += "\",\"findings\":[";
    }

    void Add(const Finding& finding) override {
        const ReportRule& rule = ReportRules()[finding.nRule];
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
        m_buffer += "\",\"rule\":\"";
        m_buffer += rule.name;
        m_buffer += "\",\"message\":";
        AppendJsonString(m_buffer, finding.message);
        m_buffer += ",\"fix\":";
        if (rule.fix != nullptr) {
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

constexpr const char* SARIF_SCHEMA =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";
constexpr const char* SRCROOT = "%SRCROOT%";

class CSarifReport final : public CBufferedReport {
  public:
    explicit CSarifReport(std::FILE* out) : CBufferedReport(out) {
        m_buffer += "{\"$schema\":\"";
        m_buffer += SARIF_SCHEMA;
        m_buffer += "\",\"version\":\"2.1.0\",\"runs\":[{\"tool\":{\"driver\":{\"name\":\"";
        m_buffer += TOOL_NAME;
        m_buffer += "\",\"version\":\"" KORRIDON_VERSION
                    "\",\"semanticVersion\":\"" KORRIDON_VERSION "\",\"rules\":[";
        const std::span<const ReportRule> rules = ReportRules();
        for (size_t i = 0; i < rules.size(); ++i) {
            m_buffer += i == 0 ? "\n{\"id\":\"" : ",\n{\"id\":\"";
            m_buffer += rules[i].name;
            m_buffer += "\",\"shortDescription\":{\"text\":";
            AppendJsonString(m_buffer, rules[i].summary);
            m_buffer += "}";
            if (rules[i].fix != nullptr) {
                m_buffer += ",\"help\":{\"text\":";
                AppendJsonString(m_buffer, std::string("normalize: ") + rules[i].fix);
                m_buffer += "}";
            }
            m_buffer += ",\"defaultConfiguration\":{\"level\":\"";
            m_buffer += SeverityWord(rules[i].severity);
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
        const ReportRule& rule = ReportRules()[finding.nRule];
        if (TakePath(finding.path)) {
            SetArtifact();
        }
        m_buffer += m_bFirst ? "\n{\"ruleId\":\"" : ",\n{\"ruleId\":\"";
        m_bFirst = false;
        m_buffer += rule.name;
        m_buffer += "\",\"ruleIndex\":";
        AppendNumber(m_buffer, static_cast<long long>(finding.nRule));
        m_buffer += ",\"level\":\"";
        m_buffer += SeverityWord(rule.severity);
        m_buffer += "\",\"message\":{\"text\":";
        AppendJsonString(m_buffer, finding.message);
        m_buffer += "},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":";
        m_buffer += m_artifact;
        if (finding.nLine > 0) {
            m_buffer += ",\"region\":{\"startLine\":";
            AppendNumber(m_buffer, finding.nLine);
            m_buffer += ",\"startColumn\":";
            AppendNumber(m_buffer, Utf16Column(finding.lineText, finding.nColumn));
            m_buffer += '}';
        } else {
            // Code scanning places only results with a line: one about the whole file gets its
            // first.
            m_buffer += ",\"region\":{\"startLine\":1}";
        }
        m_buffer += "}}]}";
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

  private:
    bool m_bFirst = true;
    std::string m_artifact;
};

// Workflow commands: GitHub turns each into an annotation on the file's line; other lines stay
// in the log as they are.
class CGithubReport final : public CBufferedReport {
  public:
    explicit CGithubReport(std::FILE* out) : CBufferedReport(out) {}

    void Add(const Finding& finding) override {
        const ReportRule& rule = ReportRules()[finding.nRule];
        if (TakePath(finding.path)) {
            m_file = GithubProperty(m_servicePath);
        }
        switch (rule.severity) {
            case Severity::Note:
                m_buffer += "::notice file=";
                break;
            case Severity::Warning:
                m_buffer += "::warning file=";
                break;
            case Severity::Error:
                m_buffer += "::error file=";
                break;
        }
        m_buffer += m_file;
        if (finding.nLine > 0) {
            m_buffer += ",line=";
            AppendNumber(m_buffer, finding.nLine);
            m_buffer += ",col=";
            AppendNumber(m_buffer, finding.nColumn);
        }
        m_buffer += ",title=";
        m_buffer += GithubProperty(std::string(TOOL_NAME) + " " + rule.name);
        m_buffer += "::";
        m_buffer += GithubMessage(finding.message);
        m_buffer += '\n';
        FlushIfFull();
    }

    void End(std::span<const SummaryCount> /*counts*/, const std::string& textSummary,
             int /*status*/) override {
        if (!textSummary.empty()) {
            m_buffer += GithubMessage(textSummary);
            m_buffer += '\n';
        }
        Flush();
    }

  private:
    std::string m_file;
};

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

// GitLab's code-quality report (a subset of Code Climate's issues): what the merge request's
// widget shows, matched between the two sides of the request by the fingerprint.
class CGitlabReport final : public CBufferedReport {
  public:
    explicit CGitlabReport(std::FILE* out) : CBufferedReport(out) { m_buffer += '['; }

    void Add(const Finding& finding) override {
        const ReportRule& rule = ReportRules()[finding.nRule];
        if (TakePath(finding.path)) {
            m_file.clear();
            AppendJsonString(m_file, m_servicePath);
        }
        // The same finding in the same file gets the same fingerprint in every run.
        CFnv1a hash;
        hash.Add(m_servicePath);
        hash.Add(rule.name);
        hash.Add(std::to_string(finding.nLine));
        hash.Add(std::to_string(finding.nColumn));
        hash.Add(finding.lineText);
        m_buffer += m_bFirst ? "\n{\"description\":" : ",\n{\"description\":";
        m_bFirst = false;
        AppendJsonString(m_buffer, finding.message);
        m_buffer += ",\"check_name\":\"";
        m_buffer += rule.name;
        m_buffer += "\",\"fingerprint\":\"";
        m_buffer += hash.Hex();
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

std::vector<ReportRule> MakeRules() {
    std::vector<ReportRule> rules;
    for (size_t i = 0; i <= static_cast<size_t>(LAST_MAP_PROBLEM); ++i) {
        const auto problem = static_cast<MapProblem>(i);
        rules.push_back(
            {RuleName(problem), RuleSummary(problem), RuleFix(problem), Severity::Warning});
    }
    rules.push_back({TEXT_UNREADABLE_RULE, TEXT_UNREADABLE_SUMMARY, nullptr, Severity::Error});
    rules.push_back({TEXT_NOT_SHOWN_RULE, TEXT_NOT_SHOWN_SUMMARY, nullptr, Severity::Note});
    rules.push_back({TEXT_WOULD_CHANGE_RULE, TEXT_WOULD_CHANGE_SUMMARY, TEXT_WOULD_CHANGE_FIX,
                     Severity::Warning});
    return rules;
}

}  // namespace

bool ParseReportFormat(std::string_view word, ReportFormat& format) {
    static constexpr std::pair<std::string_view, ReportFormat> FORMATS[] = {
        {"text", ReportFormat::Text},     {"json", ReportFormat::Json},
        {"sarif", ReportFormat::Sarif},   {"github", ReportFormat::Github},
        {"gitlab", ReportFormat::Gitlab},
    };
    for (const auto& [name, value] : FORMATS) {
        if (word == name) {
            format = value;
            return true;
        }
    }
    return false;
}

std::span<const ReportRule> ReportRules() {
    static const std::vector<ReportRule> rules = MakeRules();
    return rules;
}

CLineFinder::CLineFinder(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(nSize) {}

std::string_view CLineFinder::LineAt(size_t nStart) {
    if (nStart != m_nStart) {
        m_nStart = nStart;
        m_nEnd = nStart;
        while (m_nEnd < m_nSize && m_pData[m_nEnd] != '\r' && m_pData[m_nEnd] != '\n') {
            ++m_nEnd;
        }
    }
    return {reinterpret_cast<const char*>(m_pData) + m_nStart, m_nEnd - m_nStart};
}

void ReportDiagnostic(CReport& report, std::string_view path, CLineFinder& lines,
                      const MapDiagnostic& diagnostic) {
    const std::string message = DiagnosticMessage(diagnostic);
    const size_t nLineStart = diagnostic.nOffset - static_cast<size_t>(diagnostic.nColumn - 1);
    report.Add(Finding{path, diagnostic.nLine, diagnostic.nColumn, lines.LineAt(nLineStart),
                       RuleOf(diagnostic.problem), message});
}

void ReportScan(CReport& report, std::string_view path, const uint8_t* pData, size_t nSize,
                const MapScan& scan) {
    // In the order of the text format: the diagnostics in file order, the note on those not kept,
    // and a cut read's diagnostic last.
    CLineFinder lines(pData, nSize);
    const bool bCut = scan.read == MapRead::CutShort;
    const size_t nInOrder = scan.diagnostics.size() - (bCut ? 1 : 0);
    for (size_t i = 0; i < nInOrder; ++i) {
        ReportDiagnostic(report, path, lines, scan.diagnostics[i]);
    }
    const int64_t nNotShown = scan.nDiagnostics - static_cast<int64_t>(scan.diagnostics.size());
    if (nNotShown > 0) {
        const std::string message =
            Printf(TEXT_NOT_SHOWN_MESSAGE, static_cast<long long>(nNotShown),
                   nNotShown == 1 ? "" : "s", MAX_DIAGNOSTICS_KEPT);
        report.Add(Finding{path, 0, 0, {}, RULE_NOT_SHOWN, message});
    }
    if (bCut) {
        ReportDiagnostic(report, path, lines, scan.diagnostics.back());
    }
}

std::unique_ptr<CReport> MakeReport(ReportFormat format, const char* command, std::FILE* out) {
    switch (format) {
        case ReportFormat::Json:
            return std::make_unique<CJsonReport>(command, out);
        case ReportFormat::Sarif:
            return std::make_unique<CSarifReport>(out);
        case ReportFormat::Github:
            return std::make_unique<CGithubReport>(out);
        case ReportFormat::Gitlab:
            return std::make_unique<CGitlabReport>(out);
        case ReportFormat::Text:
            break;
    }
    return nullptr;
}

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    const uint8_t* p = Bytes(text);
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const uint8_t c = p[i];
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            size_t j = i + 1;
            while (j < n && p[j] >= 0x20 && p[j] < 0x80 && p[j] != '"' && p[j] != '\\') {
                ++j;
            }
            out.append(text.data() + i, j - i);
            i = j;
            continue;
        }
        if (c < 0x80) {
            out += '\\';
            switch (c) {
                case '"':
                case '\\':
                    out += static_cast<char>(c);
                    break;
                case '\n':
                    out += 'n';
                    break;
                case '\r':
                    out += 'r';
                    break;
                case '\t':
                    out += 't';
                    break;
                default:
                    out += "u00";
                    out += HEX[c >> 4];
                    out += HEX[c & 0xF];
                    break;
            }
            ++i;
            continue;
        }
        const size_t nLength = Utf8Length(p + i, n - i);
        if (nLength == 0) {
            out += "\\ufffd";
            ++i;
        } else {
            out.append(text.data() + i, nLength);
            i += nLength;
        }
    }
    out += '"';
}

std::string PercentEncode(std::string_view path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        const auto b = static_cast<uint8_t>(c);
        const bool bKeep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                           (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~' ||
                           b == '/';
        if (bKeep) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += HEX[b >> 4];
            encoded += HEX[b & 0xF];
        }
    }
    return encoded;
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

int64_t Utf16Column(std::string_view lineText, int64_t nByteColumn) {
    const size_t nBefore = std::min(lineText.size(), static_cast<size_t>(nByteColumn - 1));
    const uint8_t* p = Bytes(lineText);
    size_t i = 0;
    while (i < nBefore && p[i] < 0x80) {
        ++i;
    }
    if (i == nBefore) {
        return nByteColumn;  // ASCII: one unit a byte
    }
    int64_t nUnits = static_cast<int64_t>(i);
    while (i < nBefore) {
        const size_t nLength = Utf8Length(p + i, lineText.size() - i);
        // A byte that is not UTF-8 is one U+FFFD to the reader; a character past U+FFFF is two.
        nUnits += nLength == 4 ? 2 : 1;
        i += nLength == 0 ? 1 : nLength;
    }
    // Past the end of the line's text (a line end, the end of the file): one unit a byte.
    return nUnits + 1 + (nByteColumn - 1 - static_cast<int64_t>(nBefore));
}

namespace {

// A relative path without empty, "." or ".." parts is already what the services want.
bool IsPlainRelative(std::string_view path) {
    if (path.empty() || path.front() == '/') {
        return false;
    }
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

}  // namespace

std::string PathFromRoot(std::string_view path, const std::string& root, bool& bInside) {
    if (IsPlainRelative(path)) {
        bInside = true;
        return std::string(path);
    }
    namespace fs = std::filesystem;
    const fs::path given{std::string(path)};
    if (root.empty()) {
        bInside = given.is_relative();
        return given.lexically_normal().string();
    }
    const fs::path whole =
        (given.is_absolute() ? given : fs::path(root) / given).lexically_normal();
    const fs::path relative = whole.lexically_relative(fs::path(root).lexically_normal());
    bInside = !relative.empty() && *relative.begin() != "..";
    return bInside ? relative.string() : whole.string();
}
