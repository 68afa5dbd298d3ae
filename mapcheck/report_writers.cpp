#include "report_writers.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <iterator>
#include <vector>

#include "text_codec.h"

namespace {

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

}  // namespace

std::string JsonShownName(std::string_view path) {
    std::string quoted;
    AppendJsonString(quoted, path);
    return quoted.substr(1, quoted.size() - 2);
}

void AppendNumber(std::string& out, long long n) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), n);
    out.append(digits, static_cast<size_t>(end.ptr - digits));
}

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

void CBufferedReport::AppendFingerprint(std::string_view ruleName, const Finding& finding) {
    CFnv1a hash = m_pathHash;
    hash.Add(ruleName);
    hash.Add(finding.nLine);
    hash.Add(finding.nColumn);
    hash.Add(finding.lineText);
    hash.AppendHex(m_buffer);
}

CBufferedReport::CBufferedReport(const ReportSetup& setup)
    : m_root(CurrentFolder()), m_rules(setup.rules), m_out(setup.out) {
    m_buffer.reserve(FLUSH_BYTES * 2);
}

void CBufferedReport::Flush() {
    if (!m_buffer.empty()) {
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out);
        m_buffer.clear();
    }
}

bool CBufferedReport::TakePath(std::string_view path) {
    if (m_bHavePath && path == m_lastPath) {
        return false;
    }
    m_lastPath.assign(path);
    m_servicePath = PathFromRoot(path, m_root, m_bInside);
    m_pathHash = CFnv1a();
    m_pathHash.Add(m_servicePath);
    m_bHavePath = true;
    return true;
}
