#include "report_writers.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "text_codec.h"
#include "text_format.h"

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

}  // namespace

std::string JsonShownName(std::string_view path) {
    std::string quoted;
    AppendJsonString(quoted, path);
    return quoted.substr(1, quoted.size() - 2);
}

void AppendNumber(std::string& out, long long n) {
    char text[24];
    const int nLength = std::snprintf(text, sizeof text, "%lld", n);
    out.append(text, static_cast<size_t>(nLength));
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

std::string FindingFingerprint(std::string_view servicePath, std::string_view ruleName,
                               const Finding& finding) {
    CFnv1a hash;
    hash.Add(servicePath);
    hash.Add(ruleName);
    hash.Add(std::to_string(finding.nLine));
    hash.Add(std::to_string(finding.nColumn));
    hash.Add(finding.lineText);
    return hash.Hex();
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
    m_bHavePath = true;
    return true;
}
