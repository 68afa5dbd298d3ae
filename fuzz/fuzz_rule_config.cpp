// Reads any bytes as a team's korridon.toml and holds the reader to what the rest of the tool
// takes for granted: a config it takes has valid, unique names, kinds that exist and rectangles on
// the field, and every rule's findings lie on the field; one it refuses says where and why.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "team_rules.h"

namespace {

constexpr std::string_view BUILT_IN[] = {"short-line", "lower-case", "unreadable", "not-shown"};

void Check(bool bHolds) {
    if (!bHolds) {
        __builtin_trap();
    }
}

constexpr KindSet ALL_KINDS = (1U << KIND_COUNT) - 1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RuleConfig config;
    ConfigError error;
    if (!ReadRuleConfig(text, BUILT_IN, config, error)) {
        Check(!error.message.empty() && error.nLine >= 0 && error.nColumn >= 0);
        Check(config.rules.empty());
        return 0;
    }
    Check(config.rules.size() <= MAX_TEAM_RULES);
    std::set<std::string_view> names;
    for (const TeamRule& rule : config.rules) {
        Check(names.insert(rule.name).second);
        Check(std::find(std::begin(BUILT_IN), std::end(BUILT_IN), rule.name) == std::end(BUILT_IN));
        Check(!rule.message.empty());
        Check((rule.kinds & ~ALL_KINDS) == 0 && (rule.other & ~ALL_KINDS) == 0 &&
              (rule.through & ~ALL_KINDS) == 0);
        Check(0 <= rule.nFirstCol && rule.nFirstCol <= rule.nLastCol && rule.nLastCol < FIELD_COLS);
        Check(0 <= rule.nFirstRow && rule.nFirstRow <= rule.nLastRow && rule.nLastRow < FIELD_ROWS);
        for (const std::string& pattern : rule.files) {
            Check(!pattern.empty() && pattern.size() <= MAX_PATTERN_BYTES);
            MatchPattern(pattern, "levels/a/b.txt");
        }
    }
    // Every rule on two fields: the empty one and one of every kind.
    Field fields[2] = {};
    for (int32_t i = 0; i < FIELD_COLS * FIELD_ROWS; ++i) {
        fields[1][static_cast<size_t>(i / FIELD_COLS)][static_cast<size_t>(i % FIELD_COLS)] =
            static_cast<uint8_t>((i * 5 + i / 7) % KIND_COUNT);
    }
    std::vector<CellFinding> findings;
    for (const TeamRule& rule : config.rules) {
        for (const Field& field : fields) {
            findings.clear();
            EvaluateRule(rule, field, findings);
            Check(findings.size() <= size_t{FIELD_COLS} * FIELD_ROWS + 1);
            for (const CellFinding& f : findings) {
                Check((f.nCol == -1 && f.nRow == -1) ||
                      (f.nCol >= 0 && f.nCol < FIELD_COLS && f.nRow >= 0 && f.nRow < FIELD_ROWS));
            }
        }
    }
    return 0;
}
