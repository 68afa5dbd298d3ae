#include "command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "command_texts.h"
#include "report_format.h"
#include "rules.h"
#include "text_format.h"

namespace {

// The row of info whose names include name. Every command binds its own rows, and the table test
// binds every command, so a row that is missing is a mistake found before anyone runs the tool.
const OptionInfo& Row(const CommandInfo& info, const char* name) {
    for (const OptionInfo& option : info.options) {
        for (const std::string& each : CLI::detail::split(option.names, ',')) {
            if (each == name) {
                return option;
            }
        }
    }
    std::fprintf(stderr, "korridon-map: command '%s' declares '%s', which its table lacks\n",
                 info.path, name);
    std::abort();
}

// An empty value would quietly stand for "not given".
std::string NotEmpty(const std::string& value, const std::string& spelling) {
    return value.empty() ? Quoted(TEXT_MISSING_VALUE, spelling) : std::string();
}

std::string LongestName(const OptionInfo& option) {
    const std::vector<std::string> names = CLI::detail::split(option.names, ',');
    return names.back();
}

// "-o, --output OUT.png"
std::string HelpNames(const OptionInfo& option) {
    std::string text;
    for (const std::string& name : CLI::detail::split(option.names, ',')) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return option.value == nullptr ? text : text + " " + option.value;
}

const char* Patterns(Completion completion) {
    switch (completion) {
        case Completion::Map:
            return "txt";
        case Completion::Sheet:
            return "bmp";
        case Completion::Png:
            return "png";
        case Completion::Tiled:
            return "tmx tmj json";
        case Completion::AnyFile:
            return "any";
        case Completion::ReportFormat:
        case Completion::RuleList:
        case Completion::None:
            break;
    }
    return "";
}

constexpr const char* COMPLETION_HEAD =
    R"(# bash completion for korridon-map, made from the tool's own table of commands.

# The word as typed without the quoting that guards its special characters: a backslash before
# a character, and '...' or "..." around any part. Done by hand: eval would run what it holds.
# The result is left in _korridon_map_word, which the caller makes local.
_korridon_map_dequote() {
    local word=$1 quote= c i
    _korridon_map_word=
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $quote == "'" ]]; then
            if [[ $c == "'" ]]; then quote=; else _korridon_map_word+=$c; fi
        elif [[ $c == '\' ]]; then
            # Within "..." a backslash guards only $ ` " \ and stays before anything else.
            if [[ $quote == '"' && ${word:i+1:1} != [\$\`\"\\] ]]; then
                _korridon_map_word+=$c
            else
                ((++i))
                _korridon_map_word+=${word:i:1}
            fi
        elif [[ $c == '"' ]]; then
            if [[ -n $quote ]]; then quote=; else quote='"'; fi
        elif [[ $c == "'" && -z $quote ]]; then
            quote="'"
        else
            _korridon_map_word+=$c
        fi
    done
}

# Offers the folders and the files with the given extensions ("any": every file), their names as
# they are: compgen's lines are taken whole, never split or matched as patterns, so a name with
# [ ] * ? or a space is offered itself under any shell options (nullglob, failglob), and
# "-o filenames" has readline quote it as it goes onto the line.
_korridon_map_files() {
    local ext _korridon_map_word
    _korridon_map_dequote "$1"
    shift
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$_korridon_map_word")
    for ext in "$@"; do
        if [[ $ext == any ]]; then
            mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -- "$_korridon_map_word")
        else
            mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY \
                < <(compgen -f -X "!*.$ext" -- "$_korridon_map_word")
        fi
    done
}

# Offers the words of $1 for the value $2. In a list (RULE,RULE) the name after the last comma
# is completed, behind what came before it.
_korridon_map_choose() {
    local head=
    [[ $2 == *,* ]] && head=${2%,*},
    mapfile -t COMPREPLY < <(compgen -P "$head" -W "$1" -- "${2##*,}")
}

_korridon_map() {
)";

constexpr const char* COMPLETION_BODY =
    R"(    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local path=korridon-map i word
    # The command words typed so far; options before them are the tool's own.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        [[ $word == -* ]] && continue
        [[ -n ${words[$path]+set} && " ${words[$path]} " == *" $word "* ]] || break
        path+=" $word"
    done
    COMPREPLY=()
    if [[ -n ${words[$path]+set} ]]; then
        COMPREPLY=($(compgen -W "${words[$path]}" -- "$cur"))
    elif [[ $cur == = && -n ${choices[$path $prev]+set} ]]; then
        # --format=: bash splits the word at '=', and the value, still empty, follows it.
        _korridon_map_choose "${choices[$path $prev]}" ""
    elif [[ $prev == = && -n ${choices[$path ${COMP_WORDS[COMP_CWORD - 2]}]+set} ]]; then
        _korridon_map_choose "${choices[$path ${COMP_WORDS[COMP_CWORD - 2]}]}" "$cur"
    elif [[ -n ${choices[$path $prev]+set} ]]; then
        _korridon_map_choose "${choices[$path $prev]}" "$cur"
    elif [[ -n ${values[$path $prev]+set} ]]; then
        if [[ -n ${values[$path $prev]} ]]; then
            _korridon_map_files "$cur" ${values[$path $prev]}
        fi
    elif [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${options[$path]}" -- "$cur"))
    elif [[ -n ${operands[$path]} ]]; then
        _korridon_map_files "$cur" ${operands[$path]}
    fi
    return 0
}
complete -F _korridon_map korridon-map
)";

// The names of a table's rows, as completion offers them: "text json sarif github gitlab".
template <class Rows>
std::string NameWords(const Rows& rows) {
    std::string words;
    for (const auto& row : rows) {
        words += words.empty() ? "" : " ";
        words += row.name;
    }
    return words;
}

}  // namespace

CLI::Option* AddFlag(CLI::App& app, const CommandInfo& info, const char* name, bool& bValue) {
    const OptionInfo& row = Row(info, name);
    return app.add_flag(row.names, bValue, row.help);
}

CLI::Option* AddValue(CLI::App& app, const CommandInfo& info, const char* name,
                      std::string& value) {
    const OptionInfo& row = Row(info, name);
    const std::string spelling = LongestName(row);
    return app.add_option(row.names, value, row.help)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(
            CLI::Validator([spelling](std::string& text) { return NotEmpty(text, spelling); }, ""));
}

CLI::Option* AddNumber(CLI::App& app, const CommandInfo& info, const char* name, int& nValue,
                       int nMin, int nMax, const char* badValue) {
    const OptionInfo& row = Row(info, name);
    // Digits only, so that "+2", "0x2" or "2.0" are refused as our users have always seen.
    auto check = [nMin, nMax, badValue](std::string& text) {
        bool bDigits = !text.empty() && text.size() <= 9;
        for (char c : text) {
            bDigits = bDigits && c >= '0' && c <= '9';
        }
        const long n = bDigits ? std::strtol(text.c_str(), nullptr, 10) : nMin - 1L;
        return n >= nMin && n <= nMax ? std::string() : Quoted(badValue, text);
    };
    return app.add_option(row.names, nValue, row.help)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(CLI::Validator(check, ""));
}

std::string CommandHelp(const CommandInfo& info) {
    std::string text = std::string("Usage: ") + TOOL_NAME + " " + info.path + " " + info.usage +
                       "\n" + info.description + "\n\n";
    size_t nWidth = std::string("--help").size();
    for (const OptionInfo& option : info.options) {
        nWidth = std::max(nWidth, HelpNames(option).size());
    }
    auto row = [&text, nWidth](const std::string& names, const char* help) {
        text += "  " + names + std::string(nWidth + 2 - names.size(), ' ') + help + "\n";
    };
    for (const OptionInfo& option : info.options) {
        row(HelpNames(option), option.help);
    }
    row("--help", TEXT_HELP_HELP);
    if (info.MoreHelp != nullptr) {
        text += info.MoreHelp();
    }
    return text + "\nExit status: " + info.exitStatus + "\n";
}

std::string BashCompletion() {
    // The words at each level of the tree, every option of each command, what each option's
    // value and each command's operands complete with.
    std::map<std::string, std::string> words;
    std::map<std::string, std::string> options;
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> choices;
    std::map<std::string, std::string> operands;
    // Keys are the words typed so far, the tool's name first (bash has no empty key).
    const std::string tool = TOOL_NAME;
    words[tool] = "--help --version";
    for (const GroupInfo& group : Groups()) {
        words[tool] += std::string(" ") + group.name;
        words[tool + " " + group.name] = "--help";
    }
    for (const CommandInfo* pInfo : Commands()) {
        const CommandInfo& info = *pInfo;
        const std::string path = tool + " " + info.path;
        const size_t space = path.rfind(' ');
        words[path.substr(0, space)] += " " + path.substr(space + 1);
        std::string& list = options[path];
        for (const OptionInfo& option : info.options) {
            for (const std::string& name : CLI::detail::split(option.names, ',')) {
                list += name + " ";
                if (option.value != nullptr) {
                    std::string key = path;
                    key.append(" ").append(name);
                    if (option.completion == Completion::ReportFormat) {
                        choices[key] = NameWords(ReportFormats());
                    } else if (option.completion == Completion::RuleList) {
                        choices[key] = NameWords(BuiltinRules());
                    } else {
                        values[key] = Patterns(option.completion);
                    }
                }
            }
        }
        list += "--help";
        operands[path] = info.operands.empty() ? "" : Patterns(info.operands.front().completion);
    }
    auto table = [](const char* name, const std::map<std::string, std::string>& rows) {
        std::string text = std::string("    local -A ") + name + "=(\n";
        for (const auto& [key, value] : rows) {
            text.append("        [\"").append(key).append("\"]=\"").append(value).append("\"\n");
        }
        return text + "    )\n";
    };
    return std::string(COMPLETION_HEAD) + table("words", words) + table("options", options) +
           table("values", values) + table("choices", choices) + table("operands", operands) +
           COMPLETION_BODY;
}
