// korridon-map's command line beyond single options: an option given twice, --version beside a
// command, and the help of a group of commands.

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sstream>

#include "command.h"
#include "png_test_support.h"
#include "tool_test_support.h"

namespace {

// The last of an option given twice counts, for numbers and for values alike, so that an alias or
// a script's default can be overridden by appending.
TEST(CommandLineTwice, TheLastValueCounts) {
    ScratchFolder folder;
    const std::string map = folder.Write("level.txt", WrittenBytes(SampleField()));
    const std::string sheet = folder.Write("sheet.bmp", SpriteSheetBmp());
    const std::string first = folder.Path("first.png");
    const std::string second = folder.Path("second.png");
    const ToolRun run = RunTool({"render", map, "--sprites", folder.Path("none.bmp"), "--sprites",
                                 sheet, "--scale", "3", "--scale", "2", "-o", first, "-o", second});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(access(first.c_str(), F_OK), 0) << "the first output was written";
    const Bytes bytes = ScratchFolder::Read(second);
    Decoded png;
    ASSERT_TRUE(DecodePng(std::string(bytes.begin(), bytes.end()), png));
    EXPECT_EQ(png.width, 416u * 2);
    EXPECT_EQ(png.height, 208u * 2);
}

// --version is the tool's own option: before a command it is no request for the version, and the
// command runs as if it were not there.
TEST(CommandLineVersion, BeforeACommandTheCommandRuns) {
    ScratchFolder folder;
    const std::string map = folder.Write("level.txt", WrittenBytes(SampleField()));
    const ToolRun run = RunTool({"--version", "check", map});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1 file checked, 1 clean, 0 diagnostics\n");
}

// A group's help lists its own commands and no --version; the tool's lists the group as one line.
TEST(CommandLineHelp, AGroupHasHelpOfItsOwn) {
    ToolRun run = RunTool({"sheet", "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "Usage: korridon-map sheet COMMAND [OPTION]... [FILE]...\n"
              "Check, preview and make sprite sheets.\n"
              "\n"
              "Commands:\n"
              "  check FILE...  say whether the editor loads each sprite sheet, and if not, why\n"
              "  preview SHEET  draw a sheet's seven frames as the tool strip shows them\n"
              "  convert PNG    make a sheet the editor loads from a PNG picture\n"
              "\n"
              "  --help     show this help, or a command's help after the command\n");

    run = RunTool({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\n  sheet COMMAND "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("preview SHEET"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  --version  show the version\n"), std::string::npos) << run.out;
}

}  // namespace

namespace {

// Words the parser could not take, named as they were typed: "-" is a name, not an option,
// wherever a command is looked for.
TEST(CommandLineWords, UnknownWordsAreNamedForWhatTheyAre) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-"}, "korridon-map: unknown command '-' (try 'korridon-map --help')\n"},
        {{"sheet", "-"},
         "korridon-map sheet: unknown command '-' (try 'korridon-map sheet --help')\n"},
        {{"sheet", "-x"},
         "korridon-map sheet: unknown option '-x' (try 'korridon-map sheet --help')\n"},
        {{"sheet"}, "korridon-map sheet: no command given (try 'korridon-map sheet --help')\n"},
        {{"render", "m.txt", "-o", "x.png", "--scale", "1:"},
         "korridon-map render: scale '1:' is not a whole number from 1 to 16 (try 'korridon-map "
         "render --help')\n"},
        // Given twice, the last without its value: named as the user typed that last one.
        {{"render", "m.txt", "--output", "x.png", "-o"},
         "korridon-map render: option '-o' needs a value (try 'korridon-map render --help')\n"},
        {{"render", "m.txt", "-o", "x.png", "--output"},
         "korridon-map render: option '--output' needs a value (try 'korridon-map render "
         "--help')\n"},
        // An empty value, refused by the value's own check, is named as typed too.
        {{"render", "m.txt", "-o", ""},
         "korridon-map render: option '-o' needs a value (try 'korridon-map render --help')\n"},
    };
    for (const auto& [args, err] : cases) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(run.err, err);
        EXPECT_EQ(run.out, "");
    }
}

// Once a command is named, every later word is its operand or option: a file that happens to be
// called like a command or a group is never run as one. --help after the word shows whose word it
// became.
TEST(CommandLineWords, AnOperandIsNeverTakenForACommand) {
    std::vector<std::string> names;
    for (const GroupInfo& group : Groups()) {
        names.emplace_back(group.name);
    }
    for (const CommandInfo* pInfo : Commands()) {
        const std::string path = pInfo->path;
        names.push_back(path.substr(path.rfind(' ') + 1));
    }
    for (const CommandInfo* pInfo : Commands()) {
        std::vector<std::string> words;
        std::stringstream path(pInfo->path);
        for (std::string word; path >> word;) {
            words.push_back(word);
        }
        for (const std::string& name : names) {
            std::vector<std::string> args = words;
            args.insert(args.end(), {name, "--help"});
            const ToolRun run = RunTool(args);
            EXPECT_EQ(run.status, 0) << testing::PrintToString(args) << run.err;
            EXPECT_EQ(run.out, CommandHelp(*pInfo)) << testing::PrintToString(args);
        }
    }
}

// The case that ran render: three files checked, the one named "render" among them.
TEST(CommandLineWords, CheckReadsAFileNamedLikeACommand) {
    ScratchFolder folder;
    folder.Write("a.txt", WrittenBytes(SampleField()));
    folder.Write("render", WrittenBytes(SampleField(), "\n"));
    folder.Write("b.txt", WrittenBytes(SampleField()));
    char szOld[4096];
    ASSERT_NE(getcwd(szOld, sizeof szOld), nullptr);
    ASSERT_EQ(chdir(folder.Path("").c_str()), 0);
    const ToolRun run = RunTool({"check", "a.txt", "render", "b.txt"});
    ASSERT_EQ(chdir(szOld), 0);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("render:1:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("3 files checked, 2 clean, "), std::string::npos) << run.out;
}

// A signal that arrives while git is still running leaves its words whole: a git on PATH that
// answers late, and a timer that interrupts the wait for it every millisecond.
TEST(CommandLineSignals, GitsWordsAreReadThroughInterruptions) {
    ScratchFolder folder;
    const std::string git = folder.Write(
        "git", B("#!/bin/sh\nsleep 0.3\necho 'fatal: not a git repository' >&2\nexit 128\n"));
    ASSERT_EQ(chmod(git.c_str(), 0755), 0);
    const std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
    ASSERT_EQ(setenv("PATH", (folder.Path("") + ":" + path).c_str(), 1), 0);
    struct sigaction action {};
    action.sa_handler = [](int) {};
    action.sa_flags = SA_RESTART;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGALRM, &action, &before), 0);
    const itimerval every = {{0, 1000}, {0, 1000}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);
    const ToolRun run = RunTool({"setup-git"});
    const itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &before, nullptr);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "korridon-map: setup-git: not in a git work tree, nothing written "
              "(fatal: not a git repository)\n");
}

}  // namespace
