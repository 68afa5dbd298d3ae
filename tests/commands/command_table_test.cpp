// korridon-map's words come from one table: each command's parser, its help, the man page and the
// bash completion must all name the same options.

#include <gtest/gtest.h>
#include <CLI/CLI.hpp>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "command.h"
#include "report_format.h"
#include "tool_test_support.h"

namespace {

using Names = std::set<std::string>;

Names TableNames(const CommandInfo& info) {
    Names names;
    for (const OptionInfo& option : info.options) {
        std::stringstream list(option.names);
        for (std::string name; std::getline(list, name, ',');) {
            names.insert(name);
        }
    }
    return names;
}

// Every option a command's run reads must be in its table, and every row of its table bound.
TEST(CommandTable, EachCommandBindsExactlyItsRows) {
    for (const CommandInfo* pInfo : Commands()) {
        CLI::App app;
        app.set_help_flag();
        const CommandRun run = pInfo->Bind(app, *pInfo);
        EXPECT_TRUE(run) << pInfo->path;
        Names bound;
        for (const CLI::Option* opt : app.get_options()) {
            for (const std::string& name : opt->get_snames()) {
                bound.insert("-" + name);
            }
            for (const std::string& name : opt->get_lnames()) {
                bound.insert("--" + name);
            }
        }
        EXPECT_EQ(bound, TableNames(*pInfo)) << pInfo->path;
    }
}

TEST(CommandTable, HelpListsEveryOption) {
    for (const CommandInfo* pInfo : Commands()) {
        std::vector<std::string> args;
        std::stringstream path(pInfo->path);
        for (std::string word; path >> word;) {
            args.push_back(word);
        }
        args.push_back("--help");
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 0) << pInfo->path;
        for (const std::string& name : TableNames(*pInfo)) {
            EXPECT_TRUE(std::regex_search(
                run.out, std::regex("(^|[ ,])" + name + "([ ,]|$)", std::regex::multiline)))
                << pInfo->path << " --help lacks " << name;
        }
    }
}

// The man page's COMMANDS section: ".TP" then the command's words, then ".RS", a ".TP" and the
// option's names for each option, ".RE".
std::map<std::string, Names> ManPageOptions() {
    std::ifstream page(KORRIDON_MAN_PAGE);
    EXPECT_TRUE(page.good()) << KORRIDON_MAN_PAGE;
    std::map<std::string, Names> commands;
    std::string line;
    std::string command;
    bool bInCommands = false;
    bool bAfterTp = false;
    int nDepth = 0;
    const std::regex option("(^|[ \"])(--?[A-Za-z][A-Za-z0-9-]*)");
    while (std::getline(page, line)) {
        if (line.rfind(".SH", 0) == 0) {
            bInCommands = line == ".SH COMMANDS";
            continue;
        }
        if (!bInCommands) {
            continue;
        }
        if (line == ".RS" || line == ".RE") {
            nDepth += line == ".RS" ? 1 : -1;
            continue;
        }
        if (line == ".TP") {
            bAfterTp = true;
            continue;
        }
        if (!bAfterTp) {
            continue;
        }
        bAfterTp = false;
        std::string text = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        text = std::regex_replace(text, std::regex(R"(\\f[BIPR])"), "");
        const size_t space = text.find(' ');
        text = space == std::string::npos ? "" : text.substr(space + 1);
        if (nDepth == 0) {
            // The command's words: the first argument, quoted when it has more than one word.
            std::smatch m;
            std::regex_search(text, m, std::regex(R"re(^"([^"]*)"|^(\S+))re"));
            command = m[1].matched ? m[1].str() : m[2].str();
            commands[command];
            continue;
        }
        // Only the option's names, before its value's name.
        const std::string names = text.substr(0, text.find("\" "));
        for (std::sregex_iterator it(names.begin(), names.end(), option), end; it != end; ++it) {
            commands[command].insert((*it)[2].str());
        }
    }
    return commands;
}

TEST(CommandTable, ManPageDocumentsEveryCommandAndOption) {
    std::map<std::string, Names> table;
    for (const CommandInfo* pInfo : Commands()) {
        table[pInfo->path] = TableNames(*pInfo);
    }
    EXPECT_EQ(ManPageOptions(), table);
}

std::set<std::string> FormatNames() {
    std::set<std::string> names;
    for (const ReportFormatInfo& format : ReportFormats()) {
        names.insert(format.name);
    }
    return names;
}

// A word for the shell within '...'.
std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// What bash offers when the words are typed and the cursor is at the end of the last one, with
// the shell option shopt set (none when empty) before the completion is loaded.
std::set<std::string> Complete(const std::string& folder, const std::vector<std::string>& words,
                               const std::string& shopt = "") {
    std::string array;
    for (const std::string& word : words) {
        array += " " + ShellQuoted(word);
    }
    const std::string script = (shopt.empty() ? "" : "shopt -s " + shopt + " && ") + "cd '" +
                               folder + "' && source '" KORRIDON_COMPLETION "' && " +
                               "COMP_WORDS=(" + array +
                               ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
                               " && _korridon_map && printf '%s\\n' \"${COMPREPLY[@]}\"";
    const std::string command = "bash --norc --noprofile -c \"$KORRIDON_SCRIPT\"";
    setenv("KORRIDON_SCRIPT", script.c_str(), 1);
    std::FILE* pipe = popen(command.c_str(), "r");
    std::set<std::string> offered;
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start bash";
        return offered;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string word = line;
        word.pop_back();
        if (!word.empty()) {
            offered.insert(word);
        }
    }
    EXPECT_EQ(pclose(pipe), 0);
    return offered;
}

TEST(BashCompletion, OffersCommandsOptionsAndTheRightFiles) {
    ScratchFolder folder;
    for (const char* name : {"a.txt", "b.bmp", "c.png", "d.json", "e.tmx", "f.tmj"}) {
        folder.Write(name, {});
    }
    std::filesystem::create_directory(folder.Path("levels"));
    using Set = std::set<std::string>;
    const std::vector<std::pair<std::vector<std::string>, Set>> cases = {
        {{"korridon-map", "n"}, {"normalize"}},
        {{"korridon-map", "--"}, {"--help", "--version"}},
        {{"korridon-map", "render", "--s"}, {"--sprites", "--scale"}},
        {{"korridon-map", "check", ""}, {"a.txt", "levels"}},
        {{"korridon-map", "render", "a.txt", "-o", ""}, {"c.png", "levels"}},
        {{"korridon-map", "render", "a.txt", "--sprites", ""}, {"b.bmp", "levels"}},
        {{"korridon-map", "render", "--scale", ""}, {}},
        {{"korridon-map", "sheet", "c"}, {"check", "convert"}},
        {{"korridon-map", "sheet", "check", ""}, {"b.bmp", "levels"}},
        {{"korridon-map", "sheet", "preview", ""}, {"b.bmp", "levels"}},
        {{"korridon-map", "sheet", "preview", "b.bmp", "-o", ""}, {"c.png", "levels"}},
        {{"korridon-map", "sheet", "convert", ""}, {"c.png", "levels"}},
        {{"korridon-map", "sheet", "convert", "c.png", "--output", ""}, {"b.bmp", "levels"}},
        {{"korridon-map", "sheet", "--"}, {"--help"}},
        // A word that names none of sheet's commands is not taken for one: they are still offered.
        {{"korridon-map", "sheet", "b.bmp", "c"}, {"check", "convert"}},
        {{"korridon-map", "check", "--quiet", ""}, {"a.txt", "levels"}},
        {{"korridon-map", "diff", "a.txt", "--png", ""}, {"c.png", "levels"}},
        {{"korridon-map", "import", ""}, {"d.json", "e.tmx", "f.tmj", "levels"}},
        {{"korridon-map", "import", "e.tmx", "-o", ""}, {"a.txt", "levels"}},
        {{"korridon-map", "export", "a.txt", "-o", ""}, {"d.json", "e.tmx", "f.tmj", "levels"}},
        {{"korridon-map", "export", "a.txt", "--tileset", ""},
         {"a.txt", "b.bmp", "c.png", "d.json", "e.tmx", "f.tmj", "levels"}},
        // --format's values are the table's formats, however the value is joined to it.
        {{"korridon-map", "check", "--format", "s"}, {"sarif"}},
        {{"korridon-map", "check", "--format", "=", "g"}, {"github", "gitlab"}},
        {{"korridon-map", "normalize", "--check", "--format", "="}, FormatNames()},
        {{"korridon-map", "normalize", "--format", ""}, FormatNames()},
        // --select and --ignore take a list of rules: the name after the last comma is completed.
        {{"korridon-map", "check", "--select", "cut"}, {"cut-short"}},
        {{"korridon-map", "check", "--ignore", "cut-short,lf"}, {"cut-short,lf-only"}},
        {{"korridon-map", "check", "--ignore", "=", "short-line,cut"}, {"short-line,cut-short"}},
    };
    for (const auto& [words, expected] : cases) {
        EXPECT_EQ(Complete(folder.Root(), words), expected) << testing::PrintToString(words);
    }
    // Every option of every command, and nothing else.
    for (const CommandInfo* pInfo : Commands()) {
        std::vector<std::string> words = {"korridon-map"};
        std::stringstream path(pInfo->path);
        for (std::string word; path >> word;) {
            words.push_back(word);
        }
        words.push_back("-");
        Names expected = TableNames(*pInfo);
        expected.insert("--help");
        EXPECT_EQ(Complete(folder.Root(), words), expected) << pInfo->path;
    }
}

// Names are offered as they are: never matched as patterns (maze[ once offered maze2.txt, and
// nothing at all under nullglob), and the quoting typed to guard a special character taken away
// before the names are looked up, under the shell's default options, nullglob and failglob.
TEST(BashCompletion, OffersNamesAsTheyAreUnderEveryGlobOption) {
    ScratchFolder folder;
    for (const char* name : {"maze[1].txt", "maze2.txt", "maze[", "a*b.txt", "a.txt", "my map.txt",
                             "q?.txt", "lev[x]/in.txt", "lev[x]/in.png"}) {
        std::filesystem::create_directories(std::filesystem::path(folder.Path(name)).parent_path());
        folder.Write(name, {});
    }
    using Set = std::set<std::string>;
    const std::vector<std::pair<std::string, Set>> cases = {
        {"maze[", {"maze[1].txt"}},
        {"maze\\[", {"maze[1].txt"}},
        {"'maze[", {"maze[1].txt"}},
        {"a*", {"a*b.txt"}},
        {"q?", {"q?.txt"}},
        {"my m", {"my map.txt"}},
        {"my\\ m", {"my map.txt"}},
        {"'my m", {"my map.txt"}},
        {"\"my m", {"my map.txt"}},
        {"lev[", {"lev[x]"}},
        {"lev\\[x\\]/", {"lev[x]/in.txt"}},
        {"\"lev[x]\"/i", {"lev[x]/in.txt"}},
        {"[", {}},
        {"*", {}},
    };
    for (const char* shopt : {"", "nullglob", "failglob", "extglob nullglob"}) {
        for (const auto& [word, expected] : cases) {
            EXPECT_EQ(Complete(folder.Root(), {"korridon-map", "check", word}, shopt), expected)
                << word << " with " << shopt;
        }
        EXPECT_EQ(Complete(folder.Root(), {"korridon-map", "render", "a.txt", "-o", "lev\\[x\\]/"},
                           shopt),
                  Set{"lev[x]/in.png"})
            << shopt;
    }
}

}  // namespace
