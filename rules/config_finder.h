#pragma once
// Which korridon.toml a level takes: the nearest one in its folder or a folder above it, each
// folder looked at and each config read once for all the levels below it, or the one file named.
// A config in a folder that another user owns or may write is not taken, as git refuses such a
// repository: whoever can put the file there would decide what the check passes.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "team_rules.h"

constexpr const char* CONFIG_FILE_NAME = "korridon.toml";

struct LoadedConfig {
    std::string shownPath;  // as messages name it: relative to the working folder when below it
    std::string folder;     // absolute, with "." and ".." folded: patterns are relative to it
    RuleConfig rules;
    bool bPatterns = false;  // a rule's files or a per-file ignore: each level chooses its rules
};

// A config that cannot be used: where and why. nLine 0: the file as a whole.
struct ConfigProblem {
    std::string shownPath;
    ConfigError error;
};

class CConfigFinder {
  public:
    // builtIn: the built-in rules' names (see ReadRuleConfig). workingFolder: absolute; the
    // levels' relative paths are taken from it.
    CConfigFinder(std::span<const std::string_view> builtIn, std::string workingFolder);

    // Every level takes the config at path, wherever the level lies; false when it cannot be
    // used.
    bool UseOnly(const std::string& path, ConfigProblem& problem);

    // The config of the level at path (as given): an index for Config, or -1 for none. False when
    // the config found cannot be used. notes gets one line for each config found and not taken,
    // the first time it is found.
    bool Find(const std::string& levelPath, int32_t& nConfig, ConfigProblem& problem,
              std::vector<std::string>& notes);

    const LoadedConfig& Config(int32_t nConfig) const {
        return *m_configs[static_cast<size_t>(nConfig)];
    }

    // The level's path relative to its config's folder, as its patterns are matched.
    std::string PathInConfig(const std::string& levelPath, int32_t nConfig) const;

  private:
    // A folder's result: a config, none, or one that was refused (none for the levels below).
    static constexpr int32_t NONE = -1;

    // Reads the config open at fdFile (closed here; -1: its open failed with nOpenError).
    bool Load(int fdFile, int nOpenError, const std::string& folder, const std::string& path,
              ConfigProblem& problem);
    std::string Shown(const std::string& absolute) const;
    std::string Absolute(const std::string& path) const;

    std::span<const std::string_view> m_builtIn;
    std::string m_root;
    bool m_bOnly = false;
    std::vector<std::unique_ptr<LoadedConfig>> m_configs;
    std::map<std::string, int32_t, std::less<>> m_folders;
    // The folder part of the last level's path as given, and its result.
    std::string m_lastGiven;
    int32_t m_nLastGiven = -2;
};
