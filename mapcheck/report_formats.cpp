// The table of report formats, and the findings of a scan as reports take them.

#include <iterator>

#include "level_texts.h"
#include "report_writers.h"
#include "text_format.h"

namespace {

// The name as it was given: the text format is for people, and its lines are the names' own.
std::string TextShownName(std::string_view path) {
    return std::string(path);
}

std::string GithubShownName(std::string_view path) {
    return GithubMessage(path);
}

// One row a format; the text format first, as the default. A format's writer is its own file.
constexpr ReportFormatInfo FORMATS[] = {
    {"text", "lines for people and editors, as compilers write them", MakeTextReport,
     TextShownName},
    {"json", "korridon-map's own JSON report", MakeJsonReport, JsonShownName},
    {"sarif", "a SARIF 2.1.0 log, for code scanning", MakeSarifReport, JsonShownName},
    {"github", "GitHub Actions workflow commands: annotations on the lines", MakeGithubReport,
     GithubShownName},
    {"gitlab", "GitLab's code-quality report", MakeGitlabReport, JsonShownName},
};

// The bytes a diagnostic covers from its place: a run's bytes, one line end, or a point.
int64_t DiagnosticLength(const MapDiagnostic& d) {
    switch (d.problem) {
        case MapProblem::LowerCase:
        case MapProblem::Space:
        case MapProblem::Control:
        case MapProblem::Unknown:
            return d.nCount;
        case MapProblem::ByteOrderMark:
            return 3;
        case MapProblem::CutShort:
        case MapProblem::LfOnly:
        case MapProblem::CrOnly:
        case MapProblem::ExtraLineEnd:
            return 1;
        case MapProblem::ShortLine:
        case MapProblem::MissingLines:
        case MapProblem::NoLineEnd:
            return 0;
    }
    return 0;
}

}  // namespace

std::span<const ReportFormatInfo> ReportFormats() {
    return FORMATS;
}

const ReportFormatInfo* FindReportFormat(std::string_view word) {
    for (const ReportFormatInfo& format : FORMATS) {
        if (word == format.name) {
            return &format;
        }
    }
    return nullptr;
}

std::string ReportFormatNames() {
    std::string names;
    for (size_t i = 0; i < std::size(FORMATS); ++i) {
        names += i == 0 ? "" : (i + 1 == std::size(FORMATS) ? " or " : ", ");
        names += FORMATS[i].name;
    }
    return names;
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
    Finding finding{path,
                    diagnostic.nLine,
                    diagnostic.nColumn,
                    DiagnosticLength(diagnostic),
                    {},
                    RuleIndex(diagnostic.problem),
                    message};
    if (report.WantsLineText()) {
        const size_t nLineStart = diagnostic.nOffset - static_cast<size_t>(diagnostic.nColumn - 1);
        finding.lineText = lines.LineAt(nLineStart);
    }
    report.Add(finding);
}

void ReportScan(CReport& report, std::string_view path, const uint8_t* pData, size_t nSize,
                const MapScan& scan, const bool* pApplies) {
    // In the order of the text format: the diagnostics in file order, the note on those not kept,
    // and a cut read's diagnostic last.
    CLineFinder lines(pData, nSize);
    auto applies = [pApplies](const MapDiagnostic& d) {
        return pApplies == nullptr || pApplies[static_cast<size_t>(d.problem)];
    };
    const bool bCut = scan.read == MapRead::CutShort;
    const size_t nInOrder = scan.diagnostics.size() - (bCut ? 1 : 0);
    int64_t nShown = 0;
    for (size_t i = 0; i < scan.diagnostics.size(); ++i) {
        if (applies(scan.diagnostics[i])) {
            ++nShown;
            if (i < nInOrder) {
                ReportDiagnostic(report, path, lines, scan.diagnostics[i]);
            }
        }
    }
    int64_t nAll = scan.nDiagnostics;
    if (pApplies != nullptr) {
        nAll = 0;
        for (size_t i = 0; i < scan.nByProblem.size(); ++i) {
            nAll += pApplies[i] ? scan.nByProblem[i] : 0;
        }
    }
    ReportNotShown(report, path, nAll - nShown);
    if (bCut && applies(scan.diagnostics.back())) {
        ReportDiagnostic(report, path, lines, scan.diagnostics.back());
    }
}

void ReportNotShown(CReport& report, std::string_view path, int64_t nNotShown) {
    if (nNotShown > 0) {
        const std::string message =
            Printf(TEXT_NOT_SHOWN_MESSAGE, static_cast<long long>(nNotShown),
                   nNotShown == 1 ? "" : "s", MAX_DIAGNOSTICS_KEPT);
        report.Add(Finding{path, 0, 0, 0, {}, RuleIndex(FileRule::NotShown), message});
    }
}
