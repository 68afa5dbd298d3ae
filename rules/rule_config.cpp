// The reader of korridon.toml: toml++ parses, and every key it gives is checked here against the
// vocabulary, so that a typo stops the run instead of quietly turning a rule off.

// toml++ is compiled into this file alone (header-only), without exceptions: the fuzz build
// instruments its parser, and the tool needs no shared library for it. Nesting is kept shallow,
// since the parser and the tree recurse once a level.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#define TOML_MAX_NESTED_VALUES 16
#include <toml++/toml.h>

#include <algorithm>
#include <new>
#include <unordered_set>

#include "rule_texts.h"
#include "team_rules.h"
#include "text_format.h"

namespace {

// Dotted keys and table headers nest with no bound in the parser; a line of them past this
// depth is refused before it parses. No config needs more than a few.
constexpr int MAX_KEY_DOTS = 16;

constexpr size_t MAX_NAME_CHARS = 64;

struct CFail {
    ConfigError& error;
    bool At(const toml::source_region& where, std::string message) const {
        error.nLine = where.begin.line;
        error.nColumn = where.begin.column;
        error.message = std::move(message);
        return false;
    }
    bool AtPlace(int64_t nLine, int64_t nColumn, std::string message) const {
        error.nLine = nLine;
        error.nColumn = nColumn;
        error.message = std::move(message);
        return false;
    }
};

// The most dots outside strings and comments on any line, as a bound of how deep the keys nest;
// false with the place of the first dot past MAX_KEY_DOTS, or of a NUL (which TOML forbids, and
// which would cut a message short).
bool ShallowEnough(std::string_view text, const CFail& fail) {
    enum class In { Code, Comment, Basic, Literal, MultiBasic, MultiLiteral } in = In::Code;
    int64_t nLine = 1;
    size_t nLineStart = 0;
    int nDots = 0;
    auto run = [&text](size_t i, char quote) {
        size_t j = i;
        while (j < text.size() && text[j] == quote) {
            ++j;
        }
        return j - i;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') {
            return fail.AtPlace(nLine, static_cast<int64_t>(i - nLineStart) + 1,
                                TEXT_CONFIG_NO_NUL);
        }
        if (c == '\n') {
            ++nLine;
            nLineStart = i + 1;
            nDots = 0;
            if (in == In::Comment || in == In::Basic || in == In::Literal) {
                in = In::Code;
            }
            continue;
        }
        switch (in) {
            case In::Code:
                if (c == '#') {
                    in = In::Comment;
                } else if (c == '.') {
                    if (++nDots > MAX_KEY_DOTS) {
                        return fail.AtPlace(nLine, static_cast<int64_t>(i - nLineStart) + 1,
                                            Printf(TEXT_CONFIG_TOO_DEEP, MAX_KEY_DOTS));
                    }
                } else if (c == '"' || c == '\'') {
                    const size_t n = run(i, c);
                    if (n == 2) {
                        ++i;  // an empty string
                    } else if (n >= 3) {
                        // Three open a string of lines; six and more open and close one.
                        if (n < 6) {
                            in = c == '"' ? In::MultiBasic : In::MultiLiteral;
                        }
                        i += n - 1;
                    } else {
                        in = c == '"' ? In::Basic : In::Literal;
                    }
                }
                break;
            case In::Basic:
            case In::MultiBasic:
                if (c == '\\') {
                    if (i + 1 < text.size() && text[i + 1] != '\n') {
                        ++i;
                    }
                } else if (c == '"') {
                    if (in == In::Basic) {
                        in = In::Code;
                    } else {
                        // Three end a string of lines, and up to two before them belong to it.
                        const size_t n = run(i, c);
                        if (n >= 3) {
                            in = In::Code;
                        }
                        i += n - 1;
                    }
                }
                break;
            case In::Literal:
                if (c == '\'') {
                    in = In::Code;
                }
                break;
            case In::MultiLiteral:
                if (c == '\'') {
                    const size_t n = run(i, c);
                    if (n >= 3) {
                        in = In::Code;
                    }
                    i += n - 1;
                }
                break;
            case In::Comment:
                break;
        }
    }
    return true;
}

const char* TypeWord(TeamRuleType type) {
    switch (type) {
        case TeamRuleType::Count:
            return "count";
        case TeamRuleType::Border:
            return "border";
        case TeamRuleType::Neighbours:
            return "neighbours";
        case TeamRuleType::Area:
            return "area";
        case TeamRuleType::Reach:
            return "reach";
    }
    return "count";
}

// The keys each type of rule takes besides the common ones.
std::span<const std::string_view> TypeKeys(TeamRuleType type) {
    static constexpr std::string_view COUNT[] = {"kinds", "at-least", "at-most", "exactly"};
    static constexpr std::string_view BORDER[] = {"kinds"};
    static constexpr std::string_view NEIGHBOURS[] = {"kinds", "not-beside"};
    static constexpr std::string_view AREA[] = {"kinds", "columns", "rows"};
    static constexpr std::string_view REACH[] = {"from", "to", "through"};
    switch (type) {
        case TeamRuleType::Count:
            return COUNT;
        case TeamRuleType::Border:
            return BORDER;
        case TeamRuleType::Neighbours:
            return NEIGHBOURS;
        case TeamRuleType::Area:
            return AREA;
        case TeamRuleType::Reach:
            return REACH;
    }
    return COUNT;
}

constexpr std::string_view COMMON_KEYS[] = {"name", "type", "message", "severity", "help", "files"};

bool Contains(std::span<const std::string_view> words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME_CHARS || name.front() < 'a' || name.front() > 'z') {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

class CConfigReader {
  public:
    CConfigReader(std::span<const std::string_view> builtIn, RuleConfig& config, ConfigError& error)
        : m_builtIn(builtIn), m_config(config), m_fail{error} {}

    bool Read(const toml::table& root) {
        // The rules first, so that select and ignore may name them wherever they stand.
        if (const toml::node* rules = root.get("rule")) {
            if (!ReadRules(*rules)) {
                return false;
            }
        }
        for (const auto& [key, node] : root) {
            const std::string_view word = key.str();
            bool bRead = true;
            if (word == "rule") {
                continue;
            }
            if (word == "select") {
                m_config.bSelect = true;
                bRead = ReadNames(node, "select", m_config.select);
            } else if (word == "ignore") {
                bRead = ReadNames(node, "ignore", m_config.ignore);
            } else if (word == "per-file-ignores") {
                bRead = ReadPerFileIgnores(node);
            } else {
                return m_fail.At(key.source(), Quoted(TEXT_CONFIG_UNKNOWN_KEY, word));
            }
            if (!bRead) {
                return false;
            }
        }
        return true;
    }

  private:
    bool ReadRules(const toml::node& node) {
        const toml::array* list = node.as_array();
        if (list == nullptr || !list->is_array_of_tables()) {
            return m_fail.At(node.source(), TEXT_CONFIG_RULES_NOT_TABLES);
        }
        if (list->size() > MAX_TEAM_RULES) {
            return m_fail.At(node.source(), Printf(TEXT_CONFIG_TOO_MANY_RULES, MAX_TEAM_RULES));
        }
        m_config.rules.reserve(list->size());
        for (const toml::node& each : *list) {
            TeamRule rule;
            if (!ReadRule(*each.as_table(), rule)) {
                return false;
            }
            m_config.rules.push_back(std::move(rule));
        }
        return true;
    }

    bool ReadRule(const toml::table& table, TeamRule& rule) {
        // The type decides which keys are known, so it is read before any other.
        std::string type;
        if (!String(table, "type", type, true)) {
            return false;
        }
        static constexpr TeamRuleType TYPES[] = {TeamRuleType::Count, TeamRuleType::Border,
                                                 TeamRuleType::Neighbours, TeamRuleType::Area,
                                                 TeamRuleType::Reach};
        const auto* found = std::find_if(std::begin(TYPES), std::end(TYPES),
                                         [&type](TeamRuleType t) { return type == TypeWord(t); });
        if (found == std::end(TYPES)) {
            return m_fail.At(table.get("type")->source(), Quoted(TEXT_CONFIG_UNKNOWN_TYPE, type));
        }
        rule.type = *found;
        for (const auto& [key, node] : table) {
            if (!Contains(COMMON_KEYS, key.str()) && !Contains(TypeKeys(rule.type), key.str())) {
                return m_fail.At(key.source(),
                                 Printf(TEXT_CONFIG_UNKNOWN_RULE_KEY,
                                        std::string(key.str()).c_str(), type.c_str()));
            }
        }
        if (!String(table, "name", rule.name, true) || !CheckName(table, rule.name) ||
            !String(table, "message", rule.message, true) ||
            !String(table, "help", rule.help, false) || !ReadSeverity(table, rule) ||
            !Patterns(table, "files", rule.files)) {
            return false;
        }
        if (rule.message.empty()) {
            return m_fail.At(table.get("message")->source(), TEXT_CONFIG_EMPTY_MESSAGE);
        }
        switch (rule.type) {
            case TeamRuleType::Count:
                return Kinds(table, "kinds", rule.kinds) && ReadCount(table, rule);
            case TeamRuleType::Border:
                return Kinds(table, "kinds", rule.kinds);
            case TeamRuleType::Neighbours:
                return Kinds(table, "kinds", rule.kinds) && Kinds(table, "not-beside", rule.other);
            case TeamRuleType::Area:
                return Kinds(table, "kinds", rule.kinds) &&
                       Range(table, "columns", FIELD_COLS, rule.nFirstCol, rule.nLastCol) &&
                       Range(table, "rows", FIELD_ROWS, rule.nFirstRow, rule.nLastRow);
            case TeamRuleType::Reach:
                return Kinds(table, "from", rule.other) && Kinds(table, "to", rule.kinds) &&
                       Kinds(table, "through", rule.through);
        }
        return true;
    }

    bool CheckName(const toml::table& table, const std::string& name) {
        const toml::source_region& where = table.get("name")->source();
        if (!ValidName(name)) {
            return m_fail.At(where, Quoted(TEXT_CONFIG_BAD_NAME, name));
        }
        if (Contains(m_builtIn, name)) {
            return m_fail.At(where, Quoted(TEXT_CONFIG_BUILT_IN_NAME, name));
        }
        if (!m_names.insert(name).second) {
            return m_fail.At(where, Quoted(TEXT_CONFIG_DUPLICATE_NAME, name));
        }
        return true;
    }

    bool ReadSeverity(const toml::table& table, TeamRule& rule) {
        std::string word;
        if (!String(table, "severity", word, false)) {
            return false;
        }
        if (word.empty() || word == "warning") {
            rule.severity = TeamSeverity::Warning;
        } else if (word == "error") {
            rule.severity = TeamSeverity::Error;
        } else if (word == "note") {
            rule.severity = TeamSeverity::Note;
        } else {
            return m_fail.At(table.get("severity")->source(),
                             Quoted(TEXT_CONFIG_UNKNOWN_SEVERITY, word));
        }
        return true;
    }

    bool ReadCount(const toml::table& table, TeamRule& rule) {
        int64_t nExactly = -1;
        if (!Count(table, "at-least", rule.nAtLeast) || !Count(table, "at-most", rule.nAtMost) ||
            !Count(table, "exactly", nExactly)) {
            return false;
        }
        if (nExactly >= 0) {
            for (const char* other : {"at-least", "at-most"}) {
                if (const toml::node* node = table.get(other)) {
                    return m_fail.At(node->source(), Quoted(TEXT_CONFIG_EXACTLY_AND, other));
                }
            }
            rule.nAtLeast = nExactly;
            rule.nAtMost = nExactly;
            return true;
        }
        if (rule.nAtLeast < 0 && rule.nAtMost < 0) {
            return m_fail.At(table.source(), TEXT_CONFIG_NO_BOUND);
        }
        if (rule.nAtMost >= 0 && rule.nAtLeast > rule.nAtMost) {
            return m_fail.At(table.get("at-least")->source(), TEXT_CONFIG_BOUNDS_CROSS);
        }
        return true;
    }

    bool String(const toml::table& table, const char* key, std::string& value, bool bNeeded) {
        const toml::node* node = table.get(key);
        if (node == nullptr) {
            return !bNeeded || m_fail.At(table.source(), Quoted(TEXT_CONFIG_MISSING_KEY, key));
        }
        const std::optional<std::string_view> text = node->value<std::string_view>();
        if (!node->is_string() || !text) {
            return m_fail.At(node->source(), Quoted(TEXT_CONFIG_NOT_STRING, key));
        }
        value.assign(*text);
        return true;
    }

    bool Count(const toml::table& table, const char* key, int64_t& nValue) {
        const toml::node* node = table.get(key);
        if (node == nullptr) {
            return true;
        }
        if (!node->is_integer()) {
            return m_fail.At(node->source(), Quoted(TEXT_CONFIG_NOT_INTEGER, key));
        }
        nValue = node->as_integer()->get();
        if (nValue < 0) {
            return m_fail.At(node->source(), Quoted(TEXT_CONFIG_NEGATIVE, key));
        }
        return true;
    }

    // A string of map characters; a character that is no kind is pointed at where the string
    // holds it plainly, else the string is.
    bool Kinds(const toml::table& table, const char* key, KindSet& kinds) {
        std::string text;
        if (!String(table, key, text, true)) {
            return false;
        }
        const toml::source_region& where = table.get(key)->source();
        if (text.empty()) {
            return m_fail.At(where, Quoted(TEXT_CONFIG_NO_KINDS, key));
        }
        const bool bPlain = where.begin.line == where.end.line &&
                            where.end.column - where.begin.column == text.size() + 2;
        kinds = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto* kind = std::find(KIND_CHARS.begin(), KIND_CHARS.end(), text[i]);
            if (kind == KIND_CHARS.end()) {
                // The character whole: a UTF-8 sequence, not its first byte.
                size_t n = 1;
                while (i + n < text.size() && (static_cast<uint8_t>(text[i + n]) & 0xC0) == 0x80) {
                    ++n;
                }
                const std::string shown = text.substr(i, n);
                if (!bPlain) {
                    return m_fail.At(where, Quoted(TEXT_CONFIG_BAD_KIND, shown));
                }
                return m_fail.AtPlace(where.begin.line,
                                      static_cast<int64_t>(where.begin.column + 1 + i),
                                      Quoted(TEXT_CONFIG_BAD_KIND, shown));
            }
            kinds = static_cast<KindSet>(kinds | (1U << (kind - KIND_CHARS.begin())));
        }
        return true;
    }

    // A number from 1 to nSize, or [FIRST, LAST]; stored from 0. Not given: the whole side.
    bool Range(const toml::table& table, const char* key, int32_t nSize, int32_t& nFirst,
               int32_t& nLast) {
        const toml::node* node = table.get(key);
        if (node == nullptr) {
            return true;
        }
        int64_t values[2] = {0, 0};
        bool bGood = false;
        if (node->is_integer()) {
            values[0] = values[1] = node->as_integer()->get();
            bGood = true;
        } else if (const toml::array* pair = node->as_array();
                   pair != nullptr && pair->size() == 2 && pair->is_homogeneous<int64_t>()) {
            values[0] = (*pair)[0].as_integer()->get();
            values[1] = (*pair)[1].as_integer()->get();
            bGood = true;
        }
        if (!bGood || values[0] < 1 || values[1] > nSize || values[0] > values[1]) {
            return m_fail.At(node->source(), Printf(TEXT_CONFIG_BAD_RANGE, key, nSize));
        }
        nFirst = static_cast<int32_t>(values[0] - 1);
        nLast = static_cast<int32_t>(values[1] - 1);
        return true;
    }

    bool Strings(const toml::node& node, const char* key, std::vector<std::string>& values) {
        const toml::array* list = node.as_array();
        if (list == nullptr || !(list->empty() || list->is_homogeneous<std::string>())) {
            return m_fail.At(node.source(), Quoted(TEXT_CONFIG_NOT_LIST, key));
        }
        values.reserve(list->size());
        for (const toml::node& each : *list) {
            values.emplace_back(*each.value<std::string_view>());
        }
        return true;
    }

    bool Patterns(const toml::table& table, const char* key, std::vector<std::string>& patterns) {
        const toml::node* node = table.get(key);
        if (node == nullptr) {
            return true;
        }
        if (!Strings(*node, key, patterns)) {
            return false;
        }
        const toml::array& list = *node->as_array();
        for (size_t i = 0; i < patterns.size(); ++i) {
            if (!CheckPattern(list[i].source(), patterns[i])) {
                return false;
            }
        }
        return true;
    }

    bool CheckPattern(const toml::source_region& where, const std::string& pattern) {
        if (pattern.empty()) {
            return m_fail.At(where, TEXT_CONFIG_EMPTY_PATTERN);
        }
        if (pattern.size() > MAX_PATTERN_BYTES) {
            return m_fail.At(where, Printf(TEXT_CONFIG_LONG_PATTERN, MAX_PATTERN_BYTES));
        }
        if (pattern.front() == '/') {
            return m_fail.At(where, Quoted(TEXT_CONFIG_ABSOLUTE_PATTERN, pattern));
        }
        return true;
    }

    // Names of rules: built in, or this config's.
    bool ReadNames(const toml::node& node, const char* key, std::vector<std::string>& names) {
        if (!Strings(node, key, names)) {
            return false;
        }
        const toml::array& list = *node.as_array();
        for (size_t i = 0; i < names.size(); ++i) {
            if (!Contains(m_builtIn, names[i]) && m_names.count(names[i]) == 0) {
                return m_fail.At(list[i].source(), Quoted(TEXT_CONFIG_UNKNOWN_NAME, names[i]));
            }
        }
        return true;
    }

    bool ReadPerFileIgnores(const toml::node& node) {
        const toml::table* table = node.as_table();
        if (table == nullptr) {
            return m_fail.At(node.source(), Quoted(TEXT_CONFIG_NOT_TABLE, "per-file-ignores"));
        }
        for (const auto& [key, names] : *table) {
            PerFileIgnore ignore;
            ignore.pattern.assign(key.str());
            if (!CheckPattern(key.source(), ignore.pattern) ||
                !ReadNames(names, ignore.pattern.c_str(), ignore.names)) {
                return false;
            }
            m_config.perFileIgnores.push_back(std::move(ignore));
        }
        return true;
    }

    std::span<const std::string_view> m_builtIn;
    RuleConfig& m_config;
    CFail m_fail;
    std::unordered_set<std::string> m_names;
};

}  // namespace

bool ReadRuleConfig(std::string_view text, std::span<const std::string_view> builtIn,
                    RuleConfig& config, ConfigError& error) {
    config = RuleConfig{};
    error = ConfigError{};
    const CFail fail{error};
    if (text.size() > MAX_CONFIG_BYTES) {
        return fail.AtPlace(0, 0, TEXT_CONFIG_TOO_LARGE);
    }
    if (!ShallowEnough(text, fail)) {
        return false;
    }
    try {
        const toml::parse_result parsed = toml::parse(text);
        if (!parsed) {
            return fail.At(parsed.error().source(), std::string(parsed.error().description()));
        }
        CConfigReader reader(builtIn, config, error);
        if (!reader.Read(parsed.table())) {
            config = RuleConfig{};
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        config = RuleConfig{};
        return fail.AtPlace(0, 0, TEXT_CONFIG_OUT_OF_MEMORY);
    }
}
