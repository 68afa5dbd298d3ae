// check with a team's korridon.toml: the findings where they break in the text format, the exit
// status by severity, select and ignore over built-in and team rules, patterns, a config that
// cannot be used, and levels that are never written.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

#include "team_rules.h"
#include "tool_test_support.h"
#include "whole_file.h"

namespace {

// Runs the check command over small levels in scratch folders and compares its exit status and
// printed text with what is expected. A test writes a TOML config, often CONFIG with lines
// appended, and levels built by Level, then makes the folder current with an InFolder and calls
// RunTool with relative names. The guard changes the working folder of the whole process, and its
// destructor goes back to the one recorded, swallowing an error because a destructor must not
// throw. Declared after the ScratchFolder, it is destroyed first, so the process has left the
// folder by then. Guards can nest, the newest being undone first.
class InFolder {
  public:
    explicit InFolder(const std::string& folder) : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() {
        std::error_code ec;
        std::filesystem::current_path(m_old, ec);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    std::filesystem::path m_old;
};

std::string WriteToml(const ScratchFolder& folder, const std::string& name,
                      const std::string& text) {
    return folder.Write(name, B(text));
}

// A walled level with the given cells set: (col, row, kind char).
Bytes Level(std::initializer_list<std::tuple<int, int, char>> cells, const char* lineEnd = "\r\n") {
    // The grid starts as 13 rows of 26 empty cells, and the walls are laid over its four edges
    // before any cell is set.
    std::vector<std::string> rows(FIELD_ROWS, std::string(FIELD_COLS, '-'));
    for (std::string& row : rows) {
        row.front() = row.back() = '#';
    }
    rows.front() = rows.back() = std::string(FIELD_COLS, '#');
    // Cells are set after the walls, so a cell on the edge opens the border: {0, 4, '-'} makes a
    // gap that check reports at 5:1. Columns and rows count from 0 here and from 1 in the
    // findings. Nothing checks the range, so both must lie inside the grid.
    for (const auto& [col, row, kind] : cells) {
        rows[static_cast<size_t>(row)][static_cast<size_t>(col)] = kind;
    }
    // The last row gets a line end too. With the default CRLF a row takes 28 bytes, on which the
    // cut lengths in the summary test rely.
    std::string text;
    for (const std::string& row : rows) {
        text += row + lineEnd;
    }
    return B(text);
}

// Three rules, one for each severity: the middle one names none and is reported as a warning. The
// text ends inside the last [[rule]] table, so a key that a test appends, such as files or help,
// belongs to no-cash-by-bang alone. Keys for the whole config must be put in front, because after
// a table header TOML would read them as that rule's.
const std::string CONFIG = R"([[rule]]
name = "one-player"
type = "count"
kinds = "P"
exactly = 1
message = "exactly one P"
severity = "error"

[[rule]]
name = "closed-border"
type = "border"
kinds = "#"
message = "closed border"

[[rule]]
name = "no-cash-by-bang"
type = "neighbours"
kinds = "$"
not-beside = "!"
message = "no $ beside !"
severity = "note"
)";

TEST(TeamRules, FindingsWhereTheyBreakAndTheExitStatusBySeverity) {
    ScratchFolder folder;
    folder.Write("korridon.toml", B(CONFIG));
    std::filesystem::create_directories(folder.Path("levels/deep"));
    // One P, a closed border and no $ make this the one clean file of the three.
    folder.Write("levels/good.txt", Level({{1, 1, 'P'}}));
    // Two P (the second is too many) and the border open at row 4; a $ beside a !.
    folder.Write("levels/deep/bad.txt", Level({{1, 1, 'P'}, {5, 2, 'P'}, {0, 4, '-'}}));
    folder.Write("levels/none.txt", Level({{3, 3, '$'}, {4, 3, '!'}, {2, 2, 'P'}}));
    folder.Write("levels/empty.txt", B(""));
    const InFolder in(folder.Root());
    // Read before the run, so that the comparison after it shows that check leaves the level's
    // bytes as they were.
    const Bytes before = ScratchFolder::Read("levels/deep/bad.txt");
    // The run mixes all three severities, and the error and the warning make the status 1. The
    // clean level prints no line of its own and shows only in the summary's count.
    ToolRun run = RunTool({"check", "levels/good.txt", "levels/deep/bad.txt", "levels/none.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "levels/deep/bad.txt:3:6: error: exactly one P [one-player]\n"
              "levels/deep/bad.txt:5:1: warning: closed border [closed-border]\n"
              "levels/none.txt:4:4: note: no $ beside ! [no-cash-by-bang]\n"
              "3 files checked, 1 clean, 3 diagnostics\n");
    EXPECT_EQ(ScratchFolder::Read("levels/deep/bad.txt"), before);
    // A note alone leaves the exit status 0.
    run = RunTool({"check", "levels/none.txt"});
    EXPECT_EQ(run.status, 0);
    // Too few is about the file as a whole, after the built-in diagnostics.
    run = RunTool({"check", "--ignore=closed-border", "levels/empty.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "levels/empty.txt:1:1: warning: missing lines: the file holds 0 of 13 rows (the "
              "rest written as '-') [missing-lines]\n"
              "levels/empty.txt: error: exactly one P [one-player]\n"
              "1 file checked, 0 clean, 2 diagnostics\n");
    // A file keeps its first 100 team findings, as it does the built-in ones.
    WriteToml(folder, "many.toml",
              "[[rule]]\nname = \"nothing\"\ntype = \"area\"\nkinds = \"$\"\n"
              "message = \"m\"\nseverity = \"note\"\n");
    run = RunTool({"check", "--config=many.toml", "levels/good.txt"});
    EXPECT_EQ(run.status, 0);
    // The area rule names no rows and so covers all 26 x 13 = 338 cells, none of which is a $. The
    // output has 100 findings, one line for the 238 held back and the summary, which makes 102
    // lines. The summary still counts all 338.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 102);
    EXPECT_NE(run.out.find("levels/good.txt: note: 238 more diagnostics not shown (the first "
                           "100 are) [not-shown]\n1 file checked, 0 clean, 338 diagnostics\n"),
              std::string::npos);
}

// A working folder whose name is longer than PATH_MAX, below the config.
TEST(TeamRules, AWorkingFolderBeyondPathMax) {
    ScratchFolder folder;
    folder.Write("korridon.toml", B(CONFIG));
    const InFolder in(folder.Root());
    const std::string step(200, 'd');
    int nSteps = 0;
    // 25 names of 200 characters come to more than 5000, past Linux's PATH_MAX of 4096. No single
    // path could name the innermost folder, so each step is made and entered by its relative name.
    // nSteps outlives the loop because the way back up needs the same count.
    for (; nSteps < 25; ++nSteps) {
        ASSERT_EQ(mkdir(step.c_str(), 0755), 0);
        ASSERT_EQ(chdir(step.c_str()), 0);
    }
    const Bytes level = Level({{1, 1, 'P'}, {5, 2, 'P'}});
    // Written by its bare name from inside the deepest folder, where a path built from the scratch
    // folder's root would be too long to open.
    ASSERT_TRUE(WriteWholeFile("bad.txt", std::string(level.begin(), level.end())));
    const ToolRun run = RunTool({"check", "bad.txt"});
    // rmdir takes only empty folders, so the level goes first, and then each folder is left before
    // it is removed. The run's result is already held in run and is compared once the tree is
    // gone.
    unlink("bad.txt");
    for (; nSteps > 0; --nSteps) {
        ASSERT_EQ(chdir(".."), 0);
        ASSERT_EQ(rmdir(step.c_str()), 0);
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "bad.txt:3:6: error: exactly one P [one-player]\n"
              "1 file checked, 0 clean, 1 diagnostic\n");
}

TEST(TeamRules, SelectIgnoreAndPatterns) {
    ScratchFolder folder;
    // The ignore keys stand in front of CONFIG, where they apply to the whole config. The files
    // line after it lands in the last rule and limits only no-cash-by-bang to levels/.
    WriteToml(folder, "korridon.toml",
              "ignore = [\"lower-case\"]\n"
              "[per-file-ignores]\n"
              "\"old/*.txt\" = [\"closed-border\", \"space\"]\n" +
                  CONFIG + "files = [\"levels/**\"]\n");
    std::filesystem::create_directories(folder.Path("old"));
    std::filesystem::create_directories(folder.Path("levels"));
    // One level that breaks everything at once: a lower-case c at 2:2, a space at 3:3, a gap in
    // the border at 5:1 and a $ beside a ! at 4:4. The c does not count as a P, so one-player
    // finds none and reports the file as a whole. What differs between the three copies is
    // therefore the effect of their paths.
    const Bytes odd = Level({{1, 1, 'c'}, {0, 4, '-'}, {2, 2, ' '}, {3, 3, '$'}, {4, 3, '!'}});
    for (const char* name : {"old/a.txt", "levels/a.txt", "a.txt"}) {
        folder.Write(name, odd);
    }
    const InFolder in(folder.Root());
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Within a file the built-in diagnostics come first and then the team's rules in the order of
    // the config, not by line: in levels/a.txt 5:1 is printed before 4:4. The --ignore case also
    // shows that the option adds to the config's list, since lower-case stays silent without being
    // named.
    const Case cases[] = {
        // lower-case ignored everywhere; old/ without the border and spaces; the note rule only
        // in levels/.
        {{"old/a.txt", "levels/a.txt", "a.txt"},
         "old/a.txt: error: exactly one P [one-player]\n"
         "levels/a.txt:3:3: warning: space (written as '-') [space]\n"
         "levels/a.txt: error: exactly one P [one-player]\n"
         "levels/a.txt:5:1: warning: closed border [closed-border]\n"
         "levels/a.txt:4:4: note: no $ beside ! [no-cash-by-bang]\n"
         "a.txt:3:3: warning: space (written as '-') [space]\n"
         "a.txt: error: exactly one P [one-player]\n"
         "a.txt:5:1: warning: closed border [closed-border]\n"
         "3 files checked, 0 clean, 8 diagnostics\n"},
        // --select in place of the config's, its ignore still applying.
        {{"--select=one-player,space,lower-case", "a.txt"},
         "a.txt:3:3: warning: space (written as '-') [space]\n"
         "a.txt: error: exactly one P [one-player]\n"
         "1 file checked, 0 clean, 2 diagnostics\n"},
        {{"--ignore", "one-player,space", "a.txt"},
         "a.txt:5:1: warning: closed border [closed-border]\n"
         "1 file checked, 0 clean, 1 diagnostic\n"},
        {{"--isolated", "a.txt"},
         "a.txt:2:2: warning: lower-case 'c' (written as 'C') [lower-case]\n"
         "a.txt:3:3: warning: space (written as '-') [space]\n"
         "1 file checked, 0 clean, 2 diagnostics\n"},
    };
    // Each case ends with status 1, as each leaves at least one warning or error. The first
    // argument labels a failure.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"check"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 1) << c.args[0];
        EXPECT_EQ(run.out, c.out) << c.args[0];
        EXPECT_EQ(run.err, "") << c.args[0];
    }
    // --config for every level, patterns relative to its folder; --isolated takes no name.
    WriteToml(folder, "old/only.toml", CONFIG + "files = [\"a.txt\"]\n");
    ToolRun run = RunTool(
        {"check", "--config", "old/only.toml", "--select=one-player", "a.txt", "old/a.txt"});
    EXPECT_EQ(run.out,
              "a.txt: error: exactly one P [one-player]\n"
              "old/a.txt: error: exactly one P [one-player]\n"
              "2 files checked, 0 clean, 2 diagnostics\n");
    // Per-file ignores alone, with no rule of the team's: still chosen level by level.
    WriteToml(folder, "ignores.toml", "[per-file-ignores]\n\"old/*.txt\" = [\"space\"]\n");
    // Without team rules only the built-in ones run. The space is dropped for old/a.txt alone, and
    // lower-case is back because this config does not ignore it: two findings and one make three.
    run = RunTool({"check", "--config=ignores.toml", "a.txt", "old/a.txt"});
    EXPECT_EQ(run.out,
              "a.txt:2:2: warning: lower-case 'c' (written as 'C') [lower-case]\n"
              "a.txt:3:3: warning: space (written as '-') [space]\n"
              "old/a.txt:2:2: warning: lower-case 'c' (written as 'C') [lower-case]\n"
              "2 files checked, 0 clean, 3 diagnostics\n");
    // Contradictory options are a usage error: status 2 and a message on standard error, as for
    // the unknown rule name after it.
    run = RunTool({"check", "--isolated", "--config", "old/only.toml", "a.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "korridon-map check: --isolated takes no config, and --config names one "
              "(try 'korridon-map check --help')\n");
    run = RunTool({"check", "--ignore=one-playr", "a.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "korridon-map check: unknown rule 'one-playr' in --ignore (try "
              "'korridon-map check --help')\n");
    // The team's names are known only where a config is taken.
    EXPECT_EQ(RunTool({"check", "--isolated", "--select=one-player", "a.txt"}).status, 2);
}

// In every format the team's findings are where the text format puts them, their rules listed
// with their help, and GitLab's fingerprints the same from run to run and one a finding.
TEST(TeamRules, EveryFormatCarriesTheTeamsRules) {
    ScratchFolder folder;
    WriteToml(folder, "korridon.toml", CONFIG + "help = \"Keep them apart.\"\n");
    folder.Write("a.txt", Level({{1, 1, 'P'}, {5, 2, 'P'}, {0, 4, '-'}, {3, 3, '$'}, {4, 3, '!'}}));
    // The dot at 0, 7 breaks the border as a gap would, because the rule allows # alone. It gives
    // closed-border a finding in a second file, which the fingerprints have to tell apart.
    folder.Write("b.txt", Level({{2, 2, 'P'}, {0, 7, '.'}}));
    const InFolder in(folder.Root());
    // Runs one format over both files and parses standard output as a single document; anything
    // printed beside it would make the parse throw.
    auto json = [](const std::string& format) {
        const ToolRun run = RunTool({"check", "--format=" + format, "a.txt", "b.txt"});
        EXPECT_EQ(run.status, 1) << format;
        return nlohmann::json::parse(run.out);
    };
    const nlohmann::json sarif = json("sarif");
    const nlohmann::json& driver = sarif["runs"][0]["tool"]["driver"];
    const nlohmann::json& rules = driver["rules"];
    // The team's three rules follow the built-in ones in the driver's list. Counting back from the
    // end keeps the test independent of how many are built in.
    const size_t nBuiltIn = rules.size() - 3;
    EXPECT_EQ(rules[nBuiltIn]["id"], "one-player");
    EXPECT_EQ(rules[nBuiltIn]["defaultConfiguration"]["level"], "error");
    EXPECT_EQ(rules[nBuiltIn + 2]["id"], "no-cash-by-bang");
    EXPECT_EQ(rules[nBuiltIn + 2]["help"]["text"], "Keep them apart.");
    EXPECT_EQ(rules[nBuiltIn + 2]["defaultConfiguration"]["level"], "note");
    EXPECT_EQ(rules[nBuiltIn + 1]["help"]["text"], "closed border");  // no help: the message
    std::vector<std::tuple<std::string, size_t, int64_t, int64_t>> results;
    for (const nlohmann::json& result : sarif["runs"][0]["results"]) {
        const nlohmann::json& region = result["locations"][0]["physicalLocation"]["region"];
        // ruleIndex must point into the same rules list, so it is compared with nBuiltIn plus the
        // rule's place in CONFIG. A region without a column would give 0 here.
        results.emplace_back(result["ruleId"], result["ruleIndex"], region["startLine"],
                             region.value("startColumn", 0));
    }
    using R = std::tuple<std::string, size_t, int64_t, int64_t>;
    EXPECT_EQ(results, (std::vector<R>{{"one-player", nBuiltIn, 3, 6},
                                       {"closed-border", nBuiltIn + 1, 5, 1},
                                       {"no-cash-by-bang", nBuiltIn + 2, 4, 4},
                                       {"closed-border", nBuiltIn + 1, 8, 1}}));

    const nlohmann::json report = json("json");
    ASSERT_EQ(report["findings"].size(), 4U);
    EXPECT_EQ(report["findings"][0]["rule"], "one-player");
    EXPECT_EQ(report["findings"][0]["severity"], "error");
    EXPECT_EQ(report["findings"][0]["line"], 3);
    EXPECT_EQ(report["findings"][0]["column"], 6);
    EXPECT_EQ(report["findings"][0]["message"], "exactly one P");
    EXPECT_EQ(report["summary"]["diagnostics"], 4);

    const nlohmann::json issues = json("gitlab");
    // A second run over unchanged files must give the same document, fingerprints included.
    EXPECT_EQ(issues, json("gitlab"));
    std::set<std::string> fingerprints;
    for (const nlohmann::json& issue : issues) {
        fingerprints.insert(issue["fingerprint"]);
    }
    // A set drops duplicates, so a size of 4 means that the four findings have four different
    // fingerprints, also the two of closed-border.
    EXPECT_EQ(fingerprints.size(), 4U);
    EXPECT_EQ(issues[0]["check_name"], "one-player");
    EXPECT_EQ(issues[0]["location"]["lines"]["begin"], 3);

    const ToolRun github = RunTool({"check", "--format=github", "a.txt", "b.txt"});
    EXPECT_NE(github.out.find("::error file=a.txt,line=3,col=6"), std::string::npos) << github.out;
    // GitHub has no note level; such a finding is written as a notice.
    EXPECT_NE(github.out.find("::notice file=a.txt,line=4,col=4"), std::string::npos);
}

// A summary alone counts what the report would show, also where cells have no byte of their own.
TEST(TeamRules, TheSummaryCountsWhatTheReportShows) {
    ScratchFolder folder;
    WriteToml(folder, "korridon.toml", CONFIG + R"([[rule]]
name = "top"
type = "area"
kinds = "#"
rows = [1, 2]
message = "walls on top"
[[rule]]
name = "dots"
type = "reach"
from = "P"
to = "-"
through = "."
message = "reach"
[[rule]]
name = "few-empty"
type = "count"
kinds = "-"
at-most = 3
message = "few empty cells"
)");
    const Bytes full = Level({{1, 1, 'P'}, {3, 3, '$'}, {4, 3, '!'}});
    const std::string text(full.begin(), full.end());
    std::string lfOnly = text;
    // Takes the CR out of each CRLF and leaves the LF, giving line ends of one byte. The search
    // can start over each time because an erased pair no longer matches.
    for (size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;) {
        lfOnly.erase(at, 1);
    }
    // Shapes in which cells and bytes do not match one to one: nothing at all, rows that stop
    // early, five whole rows of 28 bytes, the same plus nine cells of the sixth, bytes past the
    // last row, and line ends other than CRLF.
    const std::vector<std::string> files = {
        "",
        "P",
        "#P\r\n\r\n##",
        text.substr(0, 28 * 5),
        text.substr(0, 28 * 5 + 9),
        lfOnly,
        text + "PP",
        "\r\r\r\r\r\r\r\r\r\r\r\r\r\r#",
        text,  // every cell read from its own byte
    };
    std::vector<std::string> names;
    for (size_t i = 0; i < files.size(); ++i) {
        names.push_back("odd" + std::to_string(i) + ".txt");
        folder.Write(names.back(), B(files[i]));
    }
    const InFolder in(folder.Root());
    for (const std::string& name : names) {
        const ToolRun all = RunTool({"check", name});
        const ToolRun quiet = RunTool({"check", "--quiet", name});
        EXPECT_EQ(quiet.status, all.status) << name;
        // Takes the last line of the full report: the search starts before the closing newline and
        // so finds the one that ends the line above. If the summary is the only line, rfind gives
        // npos, and adding 1 wraps to 0, the whole text.
        const std::string last = all.out.substr(all.out.rfind('\n', all.out.size() - 2) + 1);
        EXPECT_EQ(quiet.out, last) << name << "\n" << all.out;
    }
}

// Each folder looked at and each config read is closed again: a tree of more folders than the
// files a process may hold open is checked whole.
TEST(TeamRules, ManyFoldersHoldNoFilesOpen) {
    ScratchFolder folder;
    WriteToml(folder, "korridon.toml", CONFIG);
    std::vector<std::string> args = {"check", "--quiet"};
    for (int i = 0; i < 64; ++i) {
        const std::string name = "d" + std::to_string(i) + "/a.txt";
        std::filesystem::create_directories(folder.Path("d" + std::to_string(i)));
        folder.Write(name, Level({{1, 1, 'P'}}));
        args.push_back(name);
    }
    const InFolder in(folder.Root());
    // The iterator that counts the open descriptors holds one itself, so the count may be one
    // high; that only widens the margin slightly.
    const auto nOpen = std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                     std::filesystem::directory_iterator());
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    struct rlimit few = old;
    // Leaves room for about 16 more descriptors while 64 folders are visited, so keeping even one
    // open for each folder would run out. Only the soft limit is lowered, which lets the process
    // raise it again without privileges.
    few.rlim_cur = static_cast<rlim_t>(nOpen) + 16;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    const ToolRun run = RunTool(args);
    // The old limit is restored before the results are compared, so that the tests after this one
    // do not run with the low one.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "64 files checked, 64 clean, 0 diagnostics\n");
    EXPECT_EQ(run.err, "");
}

TEST(TeamRules, AConfigThatCannotBeUsedStopsTheRun) {
    ScratchFolder folder;
    std::filesystem::create_directories(folder.Path("levels"));
    folder.Write("levels/a.txt", Level({{1, 1, 'P'}}));
    WriteToml(folder, "korridon.toml",
              "[[rule]]\nname = \"walls\"\ntype = \"border\"\nkinds = \"#x\"\n"
              "message = \"m\"\n");
    const InFolder in(folder.Root());
    // The fault is found while the config is read, so no format prints a report: standard output
    // stays empty and the message is the same text each time. In kinds = "#x" the x is the 11th
    // character, hence 4:11.
    for (const std::string format : {"text", "json", "sarif", "github", "gitlab"}) {
        const ToolRun run = RunTool({"check", "--format=" + format, "levels/a.txt"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "") << format;
        EXPECT_EQ(run.err,
                  "korridon.toml:4:11: error: 'x' is not a kind: kinds are named by "
                  "their map characters - . P C # ! $\n");
    }
    // Beside a report for machines, what the config holds is escaped as the format escapes
    // names: a key cannot pass for a workflow command in a CI log.
    WriteToml(folder, "inject.toml", "\"a\\n::error::x\" = 1\n");
    ToolRun injected =
        RunTool({"check", "--format=github", "--config=inject.toml", "levels/a.txt"});
    // TOML turns the \n in the quoted key into a real newline. In the github format it is written
    // as %0A, so the rest cannot start a line of its own; the text format prints the newline as it
    // is.
    EXPECT_EQ(injected.err, "inject.toml:1:1: error: unknown key 'a%0A::error::x'\n");
    injected = RunTool({"check", "--config=inject.toml", "levels/a.txt"});
    EXPECT_EQ(injected.err, "inject.toml:1:1: error: unknown key 'a\n::error::x'\n");
    // A config made of # signs is one long TOML comment and would parse, so its size alone, one
    // byte over the limit, is what refuses it.
    folder.Write("big.toml", B(std::string(MAX_CONFIG_BYTES + 1, '#')));
    ToolRun run = RunTool({"check", "--config=big.toml", "levels/a.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "big.toml: error: larger than 1 MiB\n");
    run = RunTool({"check", "--config=gone.toml", "levels/a.txt"});
    EXPECT_EQ(run.err, "gone.toml: error: cannot read: No such file or directory\n");
    // With the config mended, the level is checked; the config is found from any working folder.
    WriteToml(folder, "korridon.toml",
              "[[rule]]\nname = \"walls\"\ntype = \"border\"\nkinds = \"#\"\n"
              "message = \"m\"\n");
    // A second guard on top of the first: the config now lies in the parent of the working folder
    // and must be looked for there.
    const InFolder inLevels(folder.Path("levels"));
    EXPECT_EQ(RunTool({"check", "a.txt"}).status, 0);
}

}  // namespace
