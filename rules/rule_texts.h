#pragma once
// What korridon-map says about a team's config (korridon.toml) that it cannot use: each text
// follows "FILE:LINE:COLUMN: error: ".

constexpr const char* TEXT_CONFIG_TOO_LARGE = "larger than 1 MiB";
constexpr const char* TEXT_CONFIG_TOO_MANY_RULES = "more than %zu rules";
constexpr const char* TEXT_CONFIG_TOO_DEEP = "keys nested more than %d deep";
constexpr const char* TEXT_CONFIG_OUT_OF_MEMORY = "out of memory";
constexpr const char* TEXT_CONFIG_NO_NUL = "a NUL byte";
constexpr const char* TEXT_CONFIG_UNKNOWN_KEY = "unknown key '%s'";
constexpr const char* TEXT_CONFIG_UNKNOWN_RULE_KEY = "unknown key '%s' in a rule of type '%s'";
constexpr const char* TEXT_CONFIG_MISSING_KEY = "the rule lacks '%s'";
constexpr const char* TEXT_CONFIG_NOT_STRING = "'%s' must be a string";
constexpr const char* TEXT_CONFIG_NOT_INTEGER = "'%s' must be a whole number";
constexpr const char* TEXT_CONFIG_NOT_LIST = "'%s' must be a list of strings";
constexpr const char* TEXT_CONFIG_NOT_TABLE = "'%s' must be a table";
constexpr const char* TEXT_CONFIG_RULES_NOT_TABLES =
    "'rule' must be a list of tables ([[rule]] sections)";
constexpr const char* TEXT_CONFIG_UNKNOWN_TYPE =
    "unknown rule type '%s' (count, border, neighbours, area or reach)";
constexpr const char* TEXT_CONFIG_UNKNOWN_SEVERITY =
    "unknown severity '%s' (error, warning or note)";
constexpr const char* TEXT_CONFIG_BAD_NAME =
    "rule name '%s' must be lower-case letters, digits and '-', starting with a letter, at most "
    "64 characters";
constexpr const char* TEXT_CONFIG_BUILT_IN_NAME = "rule name '%s' is a built-in rule's";
constexpr const char* TEXT_CONFIG_DUPLICATE_NAME = "rule name '%s' is taken by an earlier rule";
constexpr const char* TEXT_CONFIG_EMPTY_MESSAGE = "'message' must not be empty";
constexpr const char* TEXT_CONFIG_NO_KINDS = "'%s' names no kind";
constexpr const char* TEXT_CONFIG_BAD_KIND =
    "'%s' is not a kind: kinds are named by their map characters - . P C # ! $";
constexpr const char* TEXT_CONFIG_NEGATIVE = "'%s' must not be negative";
constexpr const char* TEXT_CONFIG_NO_BOUND =
    "a count rule needs 'at-least', 'at-most' or 'exactly'";
constexpr const char* TEXT_CONFIG_EXACTLY_AND = "'exactly' stands alone, without '%s'";
constexpr const char* TEXT_CONFIG_BOUNDS_CROSS = "'at-least' is more than 'at-most'";
constexpr const char* TEXT_CONFIG_BAD_RANGE =
    "'%s' must be a number or [FIRST, LAST], both from 1 to %d, FIRST not after LAST: the "
    "rectangle lies off the field";
constexpr const char* TEXT_CONFIG_UNKNOWN_NAME = "unknown rule '%s'";
constexpr const char* TEXT_CONFIG_EMPTY_PATTERN = "an empty file pattern";
constexpr const char* TEXT_CONFIG_LONG_PATTERN = "a file pattern longer than %zu bytes";
constexpr const char* TEXT_CONFIG_ABSOLUTE_PATTERN =
    "file pattern '%s' is absolute: patterns are relative to the config's folder";

// Finding a level's config.
constexpr const char* TEXT_CONFIG_CANNOT_READ = "cannot read: %s";
constexpr const char* TEXT_CONFIG_NOT_REGULAR = "not a regular file";
constexpr const char* TEXT_CONFIG_NOT_TAKEN =
    "%s not taken: its folder belongs to another user or others may write to it";
