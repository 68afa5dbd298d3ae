#include "map_tool.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "command_texts.h"
#include "commands.h"
#include "output_file.h"
#include "text_format.h"

int UsageError(std::FILE* err, const std::string& context, const std::string& what) {
    std::fprintf(err, TEXT_USAGE_ERROR, context.c_str(), what.c_str(), context.c_str());
    return EXIT_TROUBLE;
}

namespace {

int ShowText(std::FILE* out, std::FILE* err, const std::string& text) {
    // A failed fputs leaves the stream's error set, which the flush then reports.
    std::fputs(text.c_str(), out);
    return FlushOut(out, err);
}

bool IsOptionWord(std::string_view word) {
    return word.size() > 1 && word[0] == '-';
}

// A word of the parser's tree: the tool itself, a group or a command, with what it was given.
struct ParserNode {
    CLI::App* pApp = nullptr;
    std::string path;                    // "" for the tool, "sheet", "sheet check"
    const CommandInfo* pInfo = nullptr;  // null for the tool and for groups
    const GroupInfo* pGroup = nullptr;
    bool bHelp = false;
    // The operands as the parser holds them, read in place: a copy of 10,000 file names cost
    // check a page fault for every few of them.
    const CLI::Option* pOperands = nullptr;
    const std::vector<std::string>& Operands() const { return pOperands->results(); }
    CommandRun run;

    std::string Context() const {
        return path.empty() ? std::string(TOOL_NAME) : std::string(TOOL_NAME) + " " + path;
    }
};

// The bug tracker the package names, else its maintainer; the home page beside it when known.
std::string BugAddress() {
    const std::string_view tracker = KORRIDON_BUG_TRACKER;
    const std::string_view maintainer = KORRIDON_MAINTAINER;
    const std::string_view homepage = KORRIDON_HOMEPAGE;
    std::string text;
    if (!tracker.empty()) {
        text = Printf(TEXT_HELP_REPORT_BUGS, ("<" + std::string(tracker) + ">").c_str());
    } else if (!maintainer.empty()) {
        text = Quoted(TEXT_HELP_REPORT_BUGS, maintainer);
    } else {
        text = TEXT_HELP_NO_BUG_ADDRESS;
    }
    if (!homepage.empty()) {
        text += Quoted(TEXT_HELP_HOME_PAGE, homepage);
    }
    return text;
}

std::string ToolHelp(const std::vector<std::unique_ptr<ParserNode>>& nodes, const ParserNode& at) {
    std::string text =
        at.pGroup == nullptr ? TEXT_HELP_USAGE : Quoted(TEXT_HELP_GROUP_USAGE, at.path);
    if (at.pGroup == nullptr) {
        text += TEXT_HELP_INTRO;
    } else {
        // The summary is a line of the tool's list; alone, it is a sentence.
        std::string sentence = at.pGroup->summary;
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        text += sentence + ".\n";
    }
    text += TEXT_HELP_COMMANDS;
    // The words one level below this node, commands with their operands, then the groups.
    std::vector<std::pair<std::string, std::string>> rows;
    std::vector<std::pair<std::string, std::string>> groupRows;
    size_t nWidth = 0;
    for (const auto& node : nodes) {
        if (node.get() == &at || node->pApp->get_parent() != at.pApp) {
            continue;
        }
        std::string word = node->pApp->get_name();
        if (node->pInfo != nullptr) {
            for (const OperandInfo& operand : node->pInfo->operands) {
                word += std::string(" ") + operand.name + (operand.bRepeats ? "..." : "");
            }
        } else {
            word += " COMMAND";
        }
        nWidth = std::max(nWidth, word.size());
        if (node->pInfo != nullptr) {
            rows.emplace_back(word, node->pInfo->summary);
        } else {
            groupRows.emplace_back(word, node->pGroup->summary);
        }
    }
    rows.insert(rows.end(), groupRows.begin(), groupRows.end());
    for (const auto& [word, summary] : rows) {
        text.append("  ").append(word).append(nWidth + 2 - word.size(), ' ');
        text.append(summary).append("\n");
    }
    text += at.pGroup == nullptr ? TEXT_HELP_TOOL_OPTIONS : TEXT_HELP_GROUP_OPTIONS;
    if (at.pGroup == nullptr) {
        text += BugAddress();
    }
    return text;
}

// The spelling the user gave for opt, the last one on the command line, for a usage error.
std::string AsTyped(const CLI::Option& opt, int argc, const char* const* argv) {
    for (int i = argc - 1; i > 0; --i) {
        const std::string_view word = argv[i];
        for (const std::string& name : opt.get_snames()) {
            if (word == "-" + name) {
                return std::string(word);
            }
        }
        for (const std::string& name : opt.get_lnames()) {
            if (word == "--" + name || word.rfind("--" + name + "=", 0) == 0) {
                return "--" + name;
            }
        }
    }
    return opt.get_name();
}

// The one usage error of a node that parsed without the parser's complaint, or "" when it has
// none: an unknown word first, then the operands, then the options that must be given.
std::string UsageProblem(ParserNode& node) {
    bool bSeparator = false;
    for (const std::string& word : node.pApp->remaining()) {
        if (word == "--" && !bSeparator) {
            bSeparator = true;
            continue;
        }
        if (node.pInfo != nullptr || IsOptionWord(word)) {
            return Quoted(IsOptionWord(word) ? TEXT_UNKNOWN_OPTION : TEXT_EXTRA_OPERAND, word);
        }
        return Quoted(TEXT_UNKNOWN_COMMAND, word);
    }
    if (node.pInfo == nullptr) {
        return TEXT_NO_COMMAND;
    }
    const auto operands = node.pInfo->operands;
    const std::vector<std::string>& given = node.Operands();
    for (size_t i = given.size(); i < operands.size(); ++i) {
        if (!operands[i].bOptional) {
            return Quoted(TEXT_NO_OPERAND, operands[i].name);
        }
    }
    if (!operands.empty() && !operands.back().bRepeats && !operands.back().bOptional &&
        given.size() > operands.size()) {
        const std::string& extra = given[operands.size()];
        if (operands.size() == 1) {
            return Quoted(Quoted(TEXT_ONLY_ONE_OPERAND, operands[0].name).c_str(), extra);
        }
        return Quoted(TEXT_EXTRA_OPERAND, extra);
    }
    for (const OptionInfo& option : node.pInfo->options) {
        if (option.missing == nullptr) {
            continue;
        }
        const std::string names = option.names;
        const std::string first = names.substr(0, names.find(','));
        const CLI::Option* opt = node.pApp->get_option_no_throw(first);
        if (opt == nullptr || opt->count() == 0) {
            return option.missing;
        }
    }
    return "";
}

// The deepest node the parser reached: the one whose context a usage error names.
ParserNode& Reached(const std::vector<std::unique_ptr<ParserNode>>& nodes) {
    ParserNode* pReached = nodes.front().get();
    for (const auto& node : nodes) {
        if (node->pApp->parsed() && node->path.size() > pReached->path.size()) {
            pReached = node.get();
        }
    }
    return *pReached;
}

// What the parser threw, as our one-line usage error.
std::string ParserProblem(const CLI::ParseError& e, const ParserNode& node, int argc,
                          const char* const* argv) {
    std::string what = e.what();
    const size_t colon = what.find(": ");
    const std::string name = colon == std::string::npos ? "" : what.substr(0, colon);
    const CLI::Option* pOpt = node.pApp->get_option_no_throw(name);
    if (dynamic_cast<const CLI::ValidationError*>(&e) != nullptr && colon != std::string::npos) {
        // The text of our own check of the value; an empty one names the option as it was typed,
        // which the check, made once for all its names, cannot know.
        std::string text = what.substr(colon + 2);
        if (pOpt != nullptr && text == Quoted(TEXT_MISSING_VALUE, name)) {
            return Quoted(TEXT_MISSING_VALUE, AsTyped(*pOpt, argc, argv));
        }
        return text;
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr && pOpt != nullptr) {
        return Quoted(TEXT_MISSING_VALUE, AsTyped(*pOpt, argc, argv));
    }
    return what;
}

}  // namespace

int RunMapTool(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    std::vector<std::unique_ptr<ParserNode>> nodes;
    CLI::App tool{"", TOOL_NAME};
    bool bVersion = false;
    // Every node answers --help itself, so that the help is ours and goes to the out stream.
    auto addNode = [&nodes](CLI::App* pApp, std::string path) -> ParserNode& {
        auto node = std::make_unique<ParserNode>();
        node->pApp = pApp;
        node->path = std::move(path);
        pApp->set_help_flag();
        pApp->allow_extras();
        pApp->add_flag("--help", node->bHelp);
        nodes.push_back(std::move(node));
        return *nodes.back();
    };
    addNode(&tool, "");
    tool.add_flag("--version", bVersion);
    for (const GroupInfo& group : Groups()) {
        addNode(tool.add_subcommand(group.name), group.name).pGroup = &group;
    }
    // A command's options are made only when its name is one of the words given: a command runs
    // only when named, and making every command's options would cost more than most commands'
    // own work. The tree keeps every command, for the help and the usage errors.
    // The command names, a score, are looked up for each word rather than the words sorted: with
    // 10,000 file names that took a sort and memory for them all.
    std::vector<std::string_view> names;
    for (const CommandInfo* pInfo : Commands()) {
        const std::string_view path = pInfo->path;
        names.push_back(path.substr(path.rfind(' ') + 1));  // npos + 1: the whole path
    }
    std::sort(names.begin(), names.end());
    std::vector<bool> bNamed(names.size());
    for (int i = 1; i < argc; ++i) {
        const auto at = std::lower_bound(names.begin(), names.end(), std::string_view(argv[i]));
        if (at != names.end() && *at == argv[i]) {
            bNamed[static_cast<size_t>(at - names.begin())] = true;
        }
    }
    for (const CommandInfo* pInfo : Commands()) {
        const CommandInfo& info = *pInfo;
        const std::string path = info.path;
        const size_t space = path.rfind(' ');
        CLI::App* pParent = &tool;
        if (space != std::string::npos) {
            pParent = tool.get_subcommand_ptr(path.substr(0, space)).get();
        }
        ParserNode& node = addNode(pParent->add_subcommand(path.substr(space + 1)), path);
        node.pInfo = &info;
        // What binding a std::vector<std::string> would declare: any number of single words.
        CLI::Option* pOperands = node.pApp->add_option("operands");
        pOperands->type_size(1, 1);
        pOperands->expected(CLI::detail::expected_max_vector_size);
        node.pOperands = pOperands;
        const std::string name = path.substr(space + 1);
        if (bNamed[static_cast<size_t>(std::lower_bound(names.begin(), names.end(), name) -
                                       names.begin())]) {
            node.run = info.Bind(*node.pApp, info);
        }
    }
    // Once a command is reached, every later word is its own: the parser would otherwise take an
    // operand that happens to be another command's name (`check a.txt render b.txt`) for that
    // command, and look each operand up among the commands to find out.
    for (const auto& pCommand : nodes) {
        if (pCommand->pInfo == nullptr) {
            continue;
        }
        CLI::App* pReached = pCommand->pApp;
        pReached->preparse_callback([&nodes, pReached](size_t) {
            for (const auto& pOther : nodes) {
                bool bOnPath = false;
                for (const CLI::App* p = pReached; p != nullptr; p = p->get_parent()) {
                    bOnPath = bOnPath || p == pOther->pApp;
                }
                if (!bOnPath) {
                    pOther->pApp->disabled();
                }
            }
        });
    }

    try {
        tool.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const ParserNode& node = Reached(nodes);
        return UsageError(err, node.Context(), ParserProblem(e, node, argc, argv));
    }
    ParserNode& node = Reached(nodes);
    if (node.bHelp) {
        return ShowText(out, err,
                        node.pInfo != nullptr ? CommandHelp(*node.pInfo) : ToolHelp(nodes, node));
    }
    if (&node == nodes.front().get() && bVersion) {
        return ShowText(out, err, Printf(TEXT_VERSION, KORRIDON_VERSION, KORRIDON_COPYRIGHT));
    }
    if (const std::string problem = UsageProblem(node); !problem.empty()) {
        return UsageError(err, node.Context(), problem);
    }
    return node.run(node.Operands(), out, err);
}
