#pragma once
// What a korridon-map command is: the words that describe it (its help, the man page's option list
// and the shell completion are all checked against them) and how it declares its options to the
// parser and runs. Each command lives in its own file and adds one row to the table
// (command_table.cpp).

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

// What the shell offers to complete a value or an operand with.
enum class Completion {
    None,          // nothing: a number, a flag
    Map,           // *.txt
    Sheet,         // *.bmp
    Png,           // *.png
    Tiled,         // *.tmx, *.tmj, *.json
    AnyFile,       // every file
    ReportFormat,  // the names in the table of report formats
    RuleList       // the built-in rules' names, a comma-separated list of them
};

struct OptionInfo {
    const char* names;  // as the parser takes them, short before long: "-o,--output"
    const char* value;  // the value's name in the help, "OUT.png"; nullptr for a flag
    const char* help;   // one line; the help wraps nothing, so keep it short
    Completion completion = Completion::None;
    // When set, the option must be given, and this is the usage error when it is not.
    const char* missing = nullptr;
};

struct OperandInfo {
    const char* name;  // "FILE", "MAP"
    Completion completion = Completion::Map;
    bool bRepeats = false;  // "FILE...": one or more
    // The last operand only: the parser neither requires it nor counts the operands from here
    // on, and the command checks what it got (diff, for the forms git calls it in).
    bool bOptional = false;
};

// The operands, checked against the command's OperandInfo, and the output streams.
using CommandRun =
    std::function<int(const std::vector<std::string>& operands, std::FILE* out, std::FILE* err)>;

struct CommandInfo {
    const char* path;     // "render"; "sheet check" for a command of a group
    const char* usage;    // what follows the path in the usage line
    const char* summary;  // its line in the tool's list of commands
    const char* description;
    std::span<const OptionInfo> options;
    std::span<const OperandInfo> operands;
    const char* exitStatus;
    // Declares the command's options on its parser (with the helpers below) and returns what runs
    // once the arguments were read without a usage error.
    CommandRun (*Bind)(CLI::App& app, const CommandInfo& info);
    // What the help says after the options, made from another table (check's rules); or nullptr.
    std::string (*MoreHelp)() = nullptr;
};

// A group of commands under one word ("sheet"), with its line in the tool's list.
struct GroupInfo {
    const char* name;
    const char* summary;
};

// The table, in the order the help lists it.
std::span<const CommandInfo* const> Commands();
std::span<const GroupInfo> Groups();

// Declare the option of info whose names include name. A value option keeps the last value
// given; a value that is empty is the usage error of a missing value.
CLI::Option* AddFlag(CLI::App& app, const CommandInfo& info, const char* name, bool& bValue);
CLI::Option* AddValue(CLI::App& app, const CommandInfo& info, const char* name, std::string& value);
// A whole number from nMin to nMax; anything else is the usage error badValue ("%s": the value).
CLI::Option* AddNumber(CLI::App& app, const CommandInfo& info, const char* name, int& nValue,
                       int nMin, int nMax, const char* badValue);

// The command's help, as --help prints it.
std::string CommandHelp(const CommandInfo& info);
// The bash completion script for the whole tool.
std::string BashCompletion();
