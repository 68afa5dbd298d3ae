#include "rules.h"

#include <iterator>

namespace {

constexpr std::string_view FixText(const char* fix) {
    return fix == nullptr ? std::string_view() : std::string_view(fix);
}

#define KORRIDON_RULE_ROW(kind, name, severity, summary, description, help, fix) \
    RuleInfo{name, summary, description, help, FixText(fix), Severity::severity},
constexpr RuleInfo BUILTIN_RULES[] = {KORRIDON_MAP_PROBLEM_RULES(KORRIDON_RULE_ROW)
                                          KORRIDON_FILE_RULES(KORRIDON_RULE_ROW)};
#undef KORRIDON_RULE_ROW

static_assert(std::size(BUILTIN_RULES) == MAP_PROBLEM_COUNT + FILE_RULE_COUNT);

}  // namespace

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

std::span<const RuleInfo> BuiltinRules() {
    return BUILTIN_RULES;
}
