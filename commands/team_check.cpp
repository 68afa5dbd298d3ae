#include "team_check.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <set>

#include "command_texts.h"
#include "commands.h"
#include "report_format.h"
#include "text_format.h"

namespace {

using ShownNameFn = std::string (*)(std::string_view);

std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start) {
            names.push_back(list.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return names;
}

bool Contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string WorkingFolder() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            return buffer.data();
        }
        if (errno != ERANGE) {
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The config's name and the message as the format shows names beside it: both can hold a
// repository's bytes (a folder's name, a key of the config), which must not pass for anything
// that reads the log.
void PrintProblem(std::FILE* err, const ConfigProblem& problem, ShownNameFn ShownName) {
    std::fputs(ShownName(problem.shownPath).c_str(), err);
    if (problem.error.nLine > 0) {
        std::fprintf(err, ":%lld:%lld", static_cast<long long>(problem.error.nLine),
                     static_cast<long long>(problem.error.nColumn));
    }
    std::fprintf(err, TEXT_CONFIG_ERROR, ShownName(problem.error.message).c_str());
}

}  // namespace

std::vector<std::string_view> BuiltInRuleNames() {
    std::vector<std::string_view> names;
    for (const RuleInfo& rule : BuiltinRules()) {
        names.emplace_back(rule.name);
    }
    return names;
}

CTeamCheck::CTeamCheck() {
    m_builtInOn.fill(true);
}
CTeamCheck::~CTeamCheck() = default;

bool CTeamCheck::Prepare(const std::vector<std::string>& files, const TeamCheckOptions& options,
                         std::FILE* err, ShownNameFn ShownName) {
    static const std::vector<std::string_view> builtIn = BuiltInRuleNames();
    m_bSelect = !options.select.empty();
    m_select = SplitNames(options.select);
    m_ignore = SplitNames(options.ignore);
    m_fileConfigs.assign(files.size(), -1);
    std::set<std::string_view> known(builtIn.begin(), builtIn.end());
    if (!options.bIsolated) {
        const std::string folder = WorkingFolder();
        m_pFinder = std::make_unique<CConfigFinder>(builtIn, folder);
        ConfigProblem problem;
        if (!options.config.empty() && !m_pFinder->UseOnly(options.config, problem)) {
            PrintProblem(err, problem, ShownName);
            return false;
        }
        std::vector<std::string> notes;
        std::set<int32_t> seen;
        for (size_t i = 0; i < files.size(); ++i) {
            notes.clear();
            if (!m_pFinder->Find(files[i], m_fileConfigs[i], problem, notes)) {
                PrintProblem(err, problem, ShownName);
                return false;
            }
            for (const std::string& note : notes) {
                std::fprintf(err, "%s: note: %s\n", TOOL_NAME, ShownName(note).c_str());
            }
            if (m_fileConfigs[i] >= 0 && seen.insert(m_fileConfigs[i]).second) {
                // A name that two configs define is one rule in the reports, the first's.
                for (const TeamRule& rule : m_pFinder->Config(m_fileConfigs[i]).rules.rules) {
                    if (known.insert(rule.name).second) {
                        m_names.emplace(rule.name, m_rules.size());
                        m_rules.push_back(&rule);
                    }
                    m_ruleIndex.emplace(&rule, m_names.at(rule.name));
                }
            }
        }
    }
    for (const std::vector<std::string>* names : {&m_select, &m_ignore}) {
        for (const std::string& name : *names) {
            if (known.count(name) == 0) {
                UsageError(err, std::string(TOOL_NAME) + " check",
                           Printf(TEXT_UNKNOWN_RULE, name.c_str(),
                                  names == &m_select ? "--select" : "--ignore"));
                return false;
            }
        }
    }
    return true;
}

bool CTeamCheck::Enabled(std::string_view name, const LoadedConfig* pConfig,
                         const std::string& pathInConfig) const {
    if (m_bSelect ? !Contains(m_select, name)
                  : pConfig != nullptr && pConfig->rules.bSelect &&
                        !Contains(pConfig->rules.select, name)) {
        return false;
    }
    if (Contains(m_ignore, name)) {
        return false;
    }
    if (pConfig == nullptr) {
        return true;
    }
    if (Contains(pConfig->rules.ignore, name)) {
        return false;
    }
    for (const PerFileIgnore& ignore : pConfig->rules.perFileIgnores) {
        if (Contains(ignore.names, name) && MatchPattern(ignore.pattern, pathInConfig)) {
            return false;
        }
    }
    return true;
}

void CTeamCheck::BeginFile(size_t nFile, const std::string& path) {
    const int32_t nConfig = nFile < m_fileConfigs.size() ? m_fileConfigs[nFile] : -1;
    const LoadedConfig* pConfig = nConfig >= 0 ? &m_pFinder->Config(nConfig) : nullptr;
    // Without patterns, the rules of a file are those of its config alone: the levels of one
    // folder, which come one after another, choose them once.
    const bool bPatterns = pConfig != nullptr && pConfig->bPatterns;
    if (!bPatterns && m_bChosen && nConfig == m_nChosenConfig) {
        return;
    }
    m_bChosen = true;
    m_nChosenConfig = nConfig;
    const std::string pathInConfig =
        bPatterns ? m_pFinder->PathInConfig(path, nConfig) : std::string();
    m_bAllBuiltIn = true;
    for (size_t i = 0; i < m_builtInOn.size(); ++i) {
        m_builtInOn[i] = Enabled(BuiltinRules()[i].name, pConfig, pathInConfig);
        m_bAllBuiltIn = m_bAllBuiltIn && m_builtInOn[i];
    }
    m_fileRules.clear();
    if (pConfig == nullptr) {
        return;
    }
    for (const TeamRule& rule : pConfig->rules.rules) {
        const bool bFile =
            rule.files.empty() || std::any_of(rule.files.begin(), rule.files.end(),
                                              [&pathInConfig](const std::string& p) {
                                                  return MatchPattern(p, pathInConfig);
                                              });
        if (bFile && Enabled(rule.name, pConfig, pathInConfig)) {
            m_fileRules.push_back(&rule);
        }
    }
}

void CTeamCheck::Evaluate(const Field& field, const uint8_t* pData, size_t nSize,
                          std::vector<TeamFinding>& findings, const EvaluateHow& how) {
    findings.clear();
    m_lineEnds.clear();
    m_nNotKept = 0;
    m_bSerious = false;
    if (m_fileRules.empty()) {
        return;
    }
    MakeKindMasks(field, m_masks);
    bool bPlaced = false;
    bool bRead = false;
    for (const TeamRule* pRule : m_fileRules) {
        const bool bNote = pRule->severity == TeamSeverity::Note;
        if (!how.bKeep) {
            // A summary alone: counted on the sets of cells, the cells no byte filled as one
            // finding a place, as a report would place them.
            if (!how.bEveryCellRead && !bRead) {
                FindFilledCells(pData, nSize, m_read.filled, m_read.nEndedRows);
                bRead = true;
            }
            const int64_t nFound =
                CountRuleFindings(*pRule, m_masks, how.bEveryCellRead ? nullptr : &m_read);
            m_nNotKept += nFound;
            m_bSerious = m_bSerious || (nFound > 0 && !bNote);
            continue;
        }
        m_cells.clear();
        EvaluateRule(*pRule, m_masks, m_cells);
        const CellPlace* pLast = nullptr;
        for (const CellFinding& cell : m_cells) {
            TeamFinding finding;
            finding.pRule = pRule;
            const CellPlace* pPlace = nullptr;
            if (cell.nCol >= 0) {
                // The places are worked out only for a file with a finding on a cell.
                if (!bPlaced) {
                    FindCellPlaces(pData, nSize, m_places);
                    bPlaced = true;
                }
                pPlace = &m_places[static_cast<size_t>(cell.nRow)][static_cast<size_t>(cell.nCol)];
                // The cells a file does not hold share the place where their row ended: one
                // finding there, not one a cell with the same place and fingerprint.
                if (pLast != nullptr && pLast->nLine == pPlace->nLine &&
                    pLast->nColumn == pPlace->nColumn) {
                    continue;
                }
                pLast = pPlace;
                finding.nLine = pPlace->nLine;
                finding.nColumn = pPlace->nColumn;
            }
            m_bSerious = m_bSerious || !bNote;
            // As many as the built-in diagnostics a file keeps; the others are counted.
            if (!how.bKeep || findings.size() >= MAX_DIAGNOSTICS_KEPT) {
                ++m_nNotKept;
                continue;
            }
            if (pPlace != nullptr && how.bLineText) {
                // Each line is searched for its end once, however many findings it has.
                auto [known, bNew] = m_lineEnds.try_emplace(pPlace->nLineStart, pPlace->nLineStart);
                size_t& nEnd = known->second;
                while (bNew && nEnd < nSize && pData[nEnd] != '\r' && pData[nEnd] != '\n') {
                    ++nEnd;
                }
                finding.lineText = {reinterpret_cast<const char*>(pData) + pPlace->nLineStart,
                                    nEnd - pPlace->nLineStart};
            }
            findings.push_back(finding);
        }
    }
}
