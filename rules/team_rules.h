#pragma once
// A team's own level rules: what korridon.toml holds (rules in a small vocabulary over the cell
// kinds, and which rules apply to which files), its reader, and each rule's test of a field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "field.h"

// A set of kinds, bit k for kind k, written in a config as their map characters ("P#").
using KindSet = uint8_t;

enum class TeamRuleType { Count, Border, Neighbours, Area, Reach };

enum class TeamSeverity { Note, Warning, Error };

struct TeamRule {
    std::string name;  // the team's stable name, unique, none of the built-in rules' names
    std::string message;
    std::string help;  // empty: none
    TeamSeverity severity = TeamSeverity::Warning;
    TeamRuleType type = TeamRuleType::Count;
    // count: the kinds counted; border and area: the kinds allowed; neighbours: the cells looked
    // at; reach: the targets.
    KindSet kinds = 0;
    // neighbours: the kinds never beside them; reach: where a path may start.
    KindSet other = 0;
    KindSet through = 0;    // reach: the kinds a path may pass through
    int64_t nAtLeast = -1;  // count: -1 where not given
    int64_t nAtMost = -1;
    // area: the rectangle, from 0, last ones included.
    int32_t nFirstCol = 0;
    int32_t nLastCol = FIELD_COLS - 1;
    int32_t nFirstRow = 0;
    int32_t nLastRow = FIELD_ROWS - 1;
    // Patterns relative to the config's folder; empty: every file.
    std::vector<std::string> files;
};

struct PerFileIgnore {
    std::string pattern;
    std::vector<std::string> names;
};

struct RuleConfig {
    std::vector<TeamRule> rules;
    bool bSelect = false;  // false: every rule is selected
    std::vector<std::string> select;
    std::vector<std::string> ignore;
    std::vector<PerFileIgnore> perFileIgnores;
};

// Where a config cannot be used: line and column from 1 (0: the file as a whole) and why.
struct ConfigError {
    int64_t nLine = 0;
    int64_t nColumn = 0;
    std::string message;
};

// A config is a few kilobytes; these keep a hostile one from costing more than a moment.
constexpr size_t MAX_CONFIG_BYTES = size_t{1} << 20;
constexpr size_t MAX_TEAM_RULES = 4096;
constexpr size_t MAX_PATTERN_BYTES = 1024;

// Reads a config's text. builtIn: the names of the built-in rules, which select and ignore may
// name and a team rule may not take. False with the first problem in error.
bool ReadRuleConfig(std::string_view text, std::span<const std::string_view> builtIn,
                    RuleConfig& config, ConfigError& error);

// Where a rule is broken: a cell, or the level as a whole (nCol -1).
struct CellFinding {
    int32_t nCol;
    int32_t nRow;
};

// The field as one set of cells for each kind, a row a word, bit c for column c: what the rules
// test, made once for all the rules of a file.
struct KindMasks {
    std::array<std::array<uint32_t, FIELD_ROWS>, KIND_COUNT> kinds{};
};
void MakeKindMasks(const Field& field, KindMasks& masks);

// Appends the places where the field breaks the rule, in reading order (row by row). Every rule
// takes a fixed number of steps for each row of the field, reach one for each run of cells it
// reaches in a row.
void EvaluateRule(const TeamRule& rule, const KindMasks& masks, std::vector<CellFinding>& findings);
void EvaluateRule(const TeamRule& rule, const Field& field, std::vector<CellFinding>& findings);
// Which cells a byte of the file filled, and which rows a line end ended: the cells no byte
// filled are placed where their row ended (one place for all the rows that did not end), so
// the findings of a rule at them are one a place.
struct CellsRead {
    std::array<uint32_t, FIELD_ROWS> filled{};
    uint32_t nEndedRows = 0;  // bit r: row r ended at a line end
};

// How many findings EvaluateRule would append, without making them; pRead, when given, counts
// the cells no byte filled as one finding a place, as a report places them.
int64_t CountRuleFindings(const TeamRule& rule, const KindMasks& masks,
                          const CellsRead* pRead = nullptr);

// Whether path (relative, '/' between parts) matches the pattern: '*' any run of characters but
// '/', '?' one character but '/', "**" any run of characters, '/' included ("**/" also none).
// Linear in the path for each character of the pattern.
bool MatchPattern(std::string_view pattern, std::string_view path);

// "error", "warning", "note".
const char* TeamSeverityWord(TeamSeverity severity);

// The kinds' map characters, "-.P" for kinds 0 to 2.
std::string KindChars(KindSet kinds);
