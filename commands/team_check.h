#pragma once
// check's side of a team's rules: each level's config found before anything is checked (so that
// a config that cannot be used stops the run before any output), the rules that apply to each
// file after select, ignore and the per-file ignores, and the team's findings placed in the
// file's own lines and columns.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config_finder.h"
#include "map_cells.h"
#include "map_scan.h"
#include "team_rules.h"

struct TeamCheckOptions {
    std::string config;      // --config FILE; empty: each level's own, found from its folder
    bool bIsolated = false;  // --isolated: no config at all
    std::string select;      // --select NAME,...; empty: not given
    std::string ignore;      // --ignore NAME,...
};

// A team rule's finding in a file: nLine 0 for the file as a whole.
struct TeamFinding {
    const TeamRule* pRule = nullptr;
    int64_t nLine = 0;
    int64_t nColumn = 0;
    std::string_view lineText;  // the bytes of that line without its line end
};

class CTeamCheck {
  public:
    CTeamCheck();
    ~CTeamCheck();
    CTeamCheck(const CTeamCheck&) = delete;
    CTeamCheck& operator=(const CTeamCheck&) = delete;

    // Finds the config of every file and checks the names the options give. On a config that
    // cannot be used or an unknown name, says so on err and returns false: exit 2. Notes on
    // configs not taken go to err too.
    // ShownName: how the report's format shows names on err.
    bool Prepare(const std::vector<std::string>& files, const TeamCheckOptions& options,
                 std::FILE* err, std::string (*ShownName)(std::string_view));

    // Every team rule of the run, one for each name (the first config's where two define it),
    // for the reports' lists of rules.
    const std::vector<const TeamRule*>& Rules() const { return m_rules; }

    // Chooses the rules of file i (the index into Prepare's files).
    void BeginFile(size_t nFile, const std::string& path);
    // Whether each built-in rule the scanner finds applies to the file begun, by MapProblem.
    const std::array<bool, MAP_PROBLEM_COUNT>& Applies() const { return m_builtInOn; }
    bool AllBuiltInApply() const { return m_bAllBuiltIn; }
    // The place in Rules() of the rule of a finding.
    size_t RuleIndex(const TeamRule* pRule) const { return m_ruleIndex.at(pRule); }

    struct EvaluateHow {
        bool bKeep = true;      // false: only counted (NotKept), for a summary alone
        bool bLineText = true;  // each finding's lineText, for the reports that ask for it
        // No cell lacks a byte of its own (no short or missing line, no cut): then no two
        // findings share a place, and a count needs no places.
        bool bEveryCellRead = false;
    };
    // The team's findings in the file begun, rule by rule, each in reading order, the first
    // MAX_DIAGNOSTICS_KEPT of them; the views point into the bytes.
    void Evaluate(const Field& field, const uint8_t* pData, size_t nSize,
                  std::vector<TeamFinding>& findings, const EvaluateHow& how);
    // Of the last Evaluate: the findings beyond those kept, and whether any finding, kept or not,
    // is of severity warning or error.
    int64_t NotKept() const { return m_nNotKept; }
    bool SeriousFound() const { return m_bSerious; }

  private:
    bool Enabled(std::string_view name, const LoadedConfig* pConfig,
                 const std::string& pathInConfig) const;

    std::unique_ptr<CConfigFinder> m_pFinder;
    std::vector<int32_t> m_fileConfigs;
    bool m_bSelect = false;
    std::vector<std::string> m_select;
    std::vector<std::string> m_ignore;
    std::vector<const TeamRule*> m_rules;
    std::unordered_map<const TeamRule*, size_t> m_ruleIndex;
    std::unordered_map<std::string_view, size_t> m_names;

    bool m_bChosen = false;
    int32_t m_nChosenConfig = -1;
    std::array<bool, MAP_PROBLEM_COUNT> m_builtInOn{};
    bool m_bAllBuiltIn = true;
    std::vector<const TeamRule*> m_fileRules;
    std::vector<CellFinding> m_cells;
    KindMasks m_masks;
    CellsRead m_read;
    CellPlaces m_places{};
    std::unordered_map<size_t, size_t> m_lineEnds;
    int64_t m_nNotKept = 0;
    bool m_bSerious = false;
};

// The names of the built-in rules, which a team rule may not take.
std::vector<std::string_view> BuiltInRuleNames();
