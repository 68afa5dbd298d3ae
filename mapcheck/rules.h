#pragma once
// The rules that check's findings are of, as the reports take them: a list of RuleInfo, the
// built-in ones (rule_table.h) first. A finding names its rule by its index in the list the
// report was begun with, so rules made at run time (a team's own, from a configuration, with
// their own names and severities, or the built-in ones at another severity) sit beside the
// built-in ones in every format: copy BuiltinRules() into a vector, change the severities, append
// the new rules, and begin the report with that vector; it must outlive the report. Leaving out a
// kind of finding is the caller's choice of what to Add, not the list's.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "rule_table.h"

enum class Severity : uint8_t { Note, Warning, Error };

// "note", "warning", "error": the word of the text format, the JSON report and SARIF.
const char* SeverityWord(Severity severity);

struct RuleInfo {
    std::string_view name;  // stable: what a CI service keys its findings by
    std::string_view summary;
    std::string_view description;
    std::string_view help;
    std::string_view fix;  // what normalize does about it; empty: nothing
    Severity severity;
};

// The kinds of diagnostic the scanner finds, one for each row of KORRIDON_MAP_PROBLEM_RULES.
enum class MapProblem : uint8_t {
#define KORRIDON_RULE_KIND(kind, ...) kind,
    KORRIDON_MAP_PROBLEM_RULES(KORRIDON_RULE_KIND)
};
// The findings about a file as a whole, one for each row of KORRIDON_FILE_RULES.
enum class FileRule : uint8_t { KORRIDON_FILE_RULES(KORRIDON_RULE_KIND) };
#undef KORRIDON_RULE_KIND

#define KORRIDON_RULE_NAME(kind, name, ...) name,
constexpr size_t MAP_PROBLEM_COUNT =
    std::initializer_list<const char*>{KORRIDON_MAP_PROBLEM_RULES(KORRIDON_RULE_NAME)}.size();
constexpr size_t FILE_RULE_COUNT =
    std::initializer_list<const char*>{KORRIDON_FILE_RULES(KORRIDON_RULE_NAME)}.size();
#undef KORRIDON_RULE_NAME

// The built-in rules, the scanner's kinds first in the order of MapProblem, then FileRule's.
std::span<const RuleInfo> BuiltinRules();

constexpr size_t RuleIndex(MapProblem problem) {
    return static_cast<size_t>(problem);
}
constexpr size_t RuleIndex(FileRule rule) {
    return MAP_PROBLEM_COUNT + static_cast<size_t>(rule);
}
