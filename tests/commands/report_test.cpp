// check --format and normalize --check --format: the shapes of the reports against small
// fixtures, parsed by a JSON parser of its own; the escaping of each format; exit codes.
// The SARIF schema and pre-commit are tested by report_schema_test.py and pre_commit_test.sh.

#include "report_format.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>

#include "text_codec.h"
#include "tool_test_support.h"

namespace {

using nlohmann::json;

const Bytes CLEAN = WrittenBytes(SampleField());

json Parsed(const std::string& text) {
    json value = json::parse(text, nullptr, false);
    EXPECT_FALSE(value.is_discarded()) << text;
    return value;
}

// Runs with the working folder at folder, as CI runs the tool from the repository's root.
class CInFolder {
  public:
    explicit CInFolder(const std::string& folder) : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CInFolder() {
        std::error_code ec;
        std::filesystem::current_path(m_old, ec);
    }
    CInFolder(const CInFolder&) = delete;
    CInFolder& operator=(const CInFolder&) = delete;

  private:
    std::filesystem::path m_old;
};

TEST(Report, JsonHasEveryFindingThenTheSummary) {
    ScratchFolder folder;
    folder.Write("clean.txt", CLEAN);
    folder.Write("odd.txt", B("PP\r\n"));
    const CInFolder in(folder.Root());
    const ToolRun run = RunTool({"check", "--format=json", "clean.txt", "odd.txt", "gone.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: gone.txt: cannot read: No such file or directory\n");
    const json expected = {
        {"version", 1},
        {"tool", {{"name", "korridon-map"}, {"version", KORRIDON_VERSION}}},
        {"command", "check"},
        {"findings",
         {{{"file", "odd.txt"},
           {"line", 1},
           {"column", 3},
           {"severity", "warning"},
           {"rule", "short-line"},
           {"message", "short line: 2 of 26 cells (the rest written as '-')"},
           {"fix", "the rest of the row written as '-'"}},
          {{"file", "odd.txt"},
           {"line", 2},
           {"column", 1},
           {"severity", "warning"},
           {"rule", "missing-lines"},
           {"message", "missing lines: the file holds 1 of 13 rows (the rest written as '-')"},
           {"fix", "the missing rows written as '-'"}},
          {{"file", "gone.txt"},
           {"line", nullptr},
           {"column", nullptr},
           {"severity", "error"},
           {"rule", "unreadable"},
           {"message", "cannot read: No such file or directory"},
           {"fix", nullptr}}}},
        {"summary", {{"checked", 2}, {"clean", 1}, {"diagnostics", 2}, {"unreadable", 1}}},
        {"status", 2},
    };
    EXPECT_EQ(Parsed(run.out), expected);
}

TEST(Report, JsonCountsWhatWasNotKeptAndPutsTheCutLast) {
    ScratchFolder folder;
    // 13 separate lower-case runs a row, 169 in all, then a cell past the grid.
    std::string text;
    for (int32_t row = 0; row < FIELD_ROWS; ++row) {
        for (int i = 0; i < 13; ++i) {
            text += "pP";
        }
        text += "\r\n";
    }
    const std::string many = folder.Write("many.txt", B(text + "P"));
    const ToolRun run = RunTool({"check", "--format=json", many});
    const json report = Parsed(run.out);
    const json& findings = report["findings"];
    ASSERT_EQ(findings.size(), MAX_DIAGNOSTICS_KEPT + 2);
    EXPECT_EQ(findings[MAX_DIAGNOSTICS_KEPT]["rule"], "not-shown");
    EXPECT_EQ(findings[MAX_DIAGNOSTICS_KEPT]["severity"], "note");
    EXPECT_EQ(findings[MAX_DIAGNOSTICS_KEPT]["message"],
              "69 more diagnostics not shown (the first 100 are)");
    EXPECT_EQ(findings.back()["rule"], "cut-short");
    EXPECT_EQ(findings.back()["fix"], nullptr);
    EXPECT_EQ(findings.back()["line"], 14);
    EXPECT_EQ(report["summary"]["diagnostics"], 170);
}

TEST(Report, NormalizeCheckReportsTheFilesItWouldChange) {
    ScratchFolder folder;
    folder.Write("clean.txt", CLEAN);
    folder.Write("odd.txt", WrittenBytes(SampleField(), "\r"));
    folder.Write("cut.txt", WrittenBytes(SampleField(), "\n"));
    const CInFolder in(folder.Root());
    const ToolRun run = RunTool({"normalize", "--check", "--format", "json", "clean.txt", "odd.txt",
                                 "cut.txt", "gone.txt"});
    EXPECT_EQ(run.status, 2);
    const json report = Parsed(run.out);
    EXPECT_EQ(report["command"], "normalize --check");
    const json& findings = report["findings"];
    ASSERT_EQ(findings.size(), 3u);
    EXPECT_EQ(findings[0]["file"], "odd.txt");
    EXPECT_EQ(findings[0]["rule"], "would-change");
    EXPECT_EQ(findings[0]["line"], nullptr);
    EXPECT_EQ(findings[0]["fix"], "rewritten in the written form");
    EXPECT_EQ(findings[1]["file"], "cut.txt");
    EXPECT_EQ(findings[1]["rule"], "cut-short");
    EXPECT_EQ(findings[1]["line"], 2);
    EXPECT_EQ(findings[2]["rule"], "unreadable");
    EXPECT_EQ(report["summary"], json({{"files", 4},
                                       {"unchanged", 1},
                                       {"would_change", 1},
                                       {"refused", 1},
                                       {"unreadable", 1}}));
    // The refusal still says why on standard error; the report holds the diagnostic.
    EXPECT_NE(run.err.find("cut.txt: refused"), std::string::npos);
    EXPECT_EQ(run.err.find("warning:"), std::string::npos);
    // Nothing was changed.
    EXPECT_EQ(ScratchFolder::Read("odd.txt"), WrittenBytes(SampleField(), "\r"));
}

TEST(Report, GitlabShapeAndStableFingerprints) {
    ScratchFolder folder;
    folder.Write("a.txt", B("PP\r\n"));
    const CInFolder in(folder.Root());
    const ToolRun first = RunTool({"check", "--format=gitlab", "a.txt", "./gone.txt"});
    EXPECT_EQ(first.status, 2);
    json report = Parsed(first.out);
    ASSERT_TRUE(report.is_array());
    ASSERT_EQ(report.size(), 3u);
    std::set<std::string> fingerprints;
    for (json& issue : report) {
        ASSERT_TRUE(issue["fingerprint"].is_string());
        fingerprints.insert(issue["fingerprint"].get<std::string>());
        issue.erase("fingerprint");
    }
    EXPECT_EQ(fingerprints.size(), 3u);
    const json expected = json::parse(R"json([
        {"description": "short line: 2 of 26 cells (the rest written as '-')",
         "check_name": "short-line", "severity": "minor",
         "location": {"path": "a.txt", "lines": {"begin": 1}}},
        {"description": "missing lines: the file holds 1 of 13 rows (the rest written as '-')",
         "check_name": "missing-lines", "severity": "minor",
         "location": {"path": "a.txt", "lines": {"begin": 2}}},
        {"description": "cannot read: No such file or directory",
         "check_name": "unreadable", "severity": "major",
         "location": {"path": "gone.txt", "lines": {"begin": 1}}}])json");
    EXPECT_EQ(report, expected);

    // Another run, the same finding named another way: the same fingerprints.
    const ToolRun again = RunTool({"check", "--format=gitlab", folder.Path("a.txt"), "gone.txt"});
    EXPECT_EQ(again.out, first.out);
    // Another text on the finding's line: another fingerprint for it, the same for the other.
    folder.Write("a.txt", B("PC\r\n"));
    const json changed = Parsed(RunTool({"check", "--format=gitlab", "a.txt"}).out);
    const json before = Parsed(first.out);
    EXPECT_NE(changed[0]["fingerprint"], before[0]["fingerprint"]);
    EXPECT_EQ(changed[1]["fingerprint"], before[1]["fingerprint"]);
}

TEST(Report, GithubWorkflowCommands) {
    ScratchFolder folder;
    folder.Write("a,b:c%.txt", B("PP\r\n"));
    const CInFolder in(folder.Root());
    const ToolRun run = RunTool({"check", "--format=github", "a,b:c%.txt", "gone.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out,
              "::warning file=a%2Cb%3Ac%25.txt,line=1,col=3,title=korridon-map short-line::short "
              "line: 2 of 26 cells (the rest written as '-')\n"
              "::warning file=a%2Cb%3Ac%25.txt,line=2,col=1,title=korridon-map "
              "missing-lines::missing lines: the file holds 1 of 13 rows (the rest written as "
              "'-')\n"
              "::error file=gone.txt,title=korridon-map unreadable::cannot read: No such file or "
              "directory\n"
              "1 file checked, 0 clean, 2 diagnostics, 1 unreadable\n");
}

// The reports of a fixed set of levels, one for each kind of finding, against what the build
// before the tables of rules and formats wrote (tests/commands/report_before): every field that was
// there keeps its value, GitLab's fingerprints included, and the findings come in the same order.
// Fields added since are allowed; the tool's version is not compared.
void ExpectFieldsKept(const json& before, const json& after, const std::string& where) {
    if (before.is_object() && after.is_object()) {
        for (const auto& [key, value] : before.items()) {
            ASSERT_TRUE(after.contains(key)) << where << "." << key;
            ExpectFieldsKept(value, after[key], where + "." + key);
        }
    } else if (before.is_array() && after.is_array()) {
        ASSERT_EQ(before.size(), after.size()) << where;
        for (size_t i = 0; i < before.size(); ++i) {
            ExpectFieldsKept(before[i], after[i], where + "[" + std::to_string(i) + "]");
        }
    } else {
        EXPECT_EQ(before, after) << where;
    }
}

TEST(Report, ReportsOfAFixedSetOfLevelsKeepWhatTheyWrote) {
    const std::string levels = KORRIDON_SOURCE_DIR "/tests/commands/report_levels";
    const std::string before = KORRIDON_SOURCE_DIR "/tests/commands/report_before/";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(levels)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 13u);
    names.emplace_back("gone.txt");
    const CInFolder in(levels);
    struct Case {
        std::vector<std::string> command;
        const char* file;
    };
    const Case cases[] = {
        {{"check", "--format=json"}, "check.json"},
        {{"check", "--format=gitlab"}, "check-gitlab.json"},
        {{"normalize", "--check", "--format=json"}, "normalize.json"},
        {{"normalize", "--check", "--format=gitlab"}, "normalize-gitlab.json"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.command;
        args.insert(args.end(), names.begin(), names.end());
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 2) << c.file;
        std::ifstream file(before + c.file);
        json old = json::parse(file, nullptr, false);
        ASSERT_FALSE(old.is_discarded()) << c.file;
        json now = Parsed(run.out);
        if (old.is_object()) {
            old["tool"].erase("version");
        }
        ExpectFieldsKept(old, now, c.file);
    }
    // The exit codes in every format: a diagnostic is 1, a clean file 0.
    names.pop_back();
    for (const ReportFormatInfo& format : ReportFormats()) {
        std::vector<std::string> args = {"check", std::string("--format=") + format.name};
        args.insert(args.end(), names.begin(), names.end());
        EXPECT_EQ(RunTool(args).status, 1) << format.name;
        EXPECT_EQ(RunTool({args[0], args[1], "clean.txt"}).status, 0) << format.name;
        args.insert(args.begin() + 1, "--check");
        args[0] = "normalize";
        EXPECT_EQ(RunTool(args).status, 1) << format.name;
    }
}

// SARIF's regions end where the bytes a diagnostic covers end, counted in UTF-16 units: a run's
// bytes, one line end, a byte-order mark's three bytes as its one character, or a point where
// cells are missing; a finding about the whole file covers its first line.
TEST(Report, SarifRegionsEndWhereTheFindingEnds) {
    ScratchFolder folder;
    const CInFolder in(folder.Root());
    folder.Write("bom.txt", B("\xEF\xBB\xBF" + std::string(19, '-') + "\t\x01\x1B\xC3\xA9P\r\r\n"));
    const json log = Parsed(RunTool({"check", "--format=sarif", "bom.txt", "gone.txt"}).out);
    std::vector<std::tuple<std::string, int, int, int>> regions;
    for (const json& result : log["runs"][0]["results"]) {
        const json& region = result["locations"][0]["physicalLocation"]["region"];
        EXPECT_EQ(region["endLine"], region["startLine"]);
        regions.emplace_back(result["ruleId"], region["startLine"], region.value("startColumn", 0),
                             region.value("endColumn", 0));
    }
    const std::vector<std::tuple<std::string, int, int, int>> expected = {
        {"byte-order-mark", 1, 1, 2},  // three bytes, one character
        {"control-byte", 1, 21, 24},   // three bytes after 19 cells and the mark's one unit
        {"unknown-byte", 1, 24, 25},   // two bytes that are one 'é'
        {"short-line", 1, 26, 26},     // a point: the cells that are missing
        {"cr-only", 1, 26, 27},        // one line end
        {"short-line", 2, 1, 1},      {"missing-lines", 3, 1, 1},
        {"unreadable", 1, 0, 0},  // the file as a whole: its first line
    };
    EXPECT_EQ(regions, expected);
}

// GitHub shows 10 annotations of each type in a step: past that, one notice at the end says how
// many of each type were written, and none when no type passed 10.
TEST(Report, GithubSaysWhenAStepHidesAnnotations) {
    ScratchFolder folder;
    const CInFolder in(folder.Root());
    std::vector<std::string> args = {"check", "--format=github"};
    for (int i = 0; i < 11; ++i) {
        const std::string name = "m" + std::to_string(i) + ".txt";
        folder.Write(name, B("p"));  // four warnings each
        args.push_back(name);
    }
    for (int i = 0; i < 10; ++i) {
        args.push_back("gone" + std::to_string(i) + ".txt");  // ten errors: all shown
    }
    ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 2);
    std::vector<std::string> lines;
    std::stringstream text(run.out);
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 44u + 10u + 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              "::notice title=korridon-map annotations not shown::44 warnings written; GitHub "
              "shows the first 10 of each type in a step: the step's log has them all, and check "
              "--format=sarif gives them all to code scanning");
    EXPECT_EQ(lines.back(), "11 files checked, 0 clean, 44 diagnostics, 10 unreadable");

    args.resize(2 + 2);  // eight warnings
    run = RunTool(args);
    EXPECT_EQ(run.out.find("::notice"), std::string::npos) << run.out;
}

// What GitHub's runner makes of a job's output, standard error included: a line that starts
// with "::" once leading white space is trimmed is a workflow command; the name is the text up to
// the first space or "::". Returns the commands found.
std::vector<std::string> WorkflowCommands(const std::string& log) {
    std::vector<std::string> commands;
    std::stringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line.compare(start, 2, "::") != 0) {
            continue;
        }
        const size_t end = line.find_first_of(" :", start + 2);
        commands.push_back(line.substr(start + 2, end - start - 2));
    }
    return commands;
}

// A level named to smuggle a command into the job: with every format for machines, the only
// commands in the output, on either stream, are the ones the report writes, and standard error
// gives the name escaped as the format escapes it.
TEST(Report, NoNameIsTakenForAWorkflowCommand) {
    ScratchFolder folder;
    const CInFolder in(folder.Root());
    const std::string evil =
        "lvl\n::error file=x.txt::boom\n  ::add-mask::secret\r::warning::x.txt";
    folder.Write(evil, WrittenBytes(SampleField(), "\n"));  // a cut read: normalize refuses it
    const std::string gone = evil + "-gone";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> commands;  // on standard output
    };
    const Case cases[] = {
        {{"check", "--format=github", evil, gone}, {"warning", "warning", "error"}},
        {{"normalize", "--check", "--format=github", evil, gone}, {"warning", "error"}},
        {{"check", "--format=json", evil, gone}, {}},
        {{"check", "--format=sarif", evil, gone}, {}},
        {{"check", "--format=gitlab", evil, gone}, {}},
        {{"normalize", "--check", "--format=sarif", evil, gone}, {}},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(c.args);
        const std::string what = testing::PrintToString(c.args[c.args.size() - 3]);
        EXPECT_EQ(WorkflowCommands(run.out), c.commands) << what << run.out;
        EXPECT_EQ(WorkflowCommands(run.err), std::vector<std::string>()) << what << run.err;
        // Standard error still names both files, one line each.
        EXPECT_NE(run.err.find("-gone: cannot read:"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.args[0] == "check" ? 1 : 2)
            << run.err;
    }
    const ToolRun github = RunTool({"check", "--format=github", gone});
    EXPECT_EQ(github.err,
              "korridon-map: lvl%0A::error file=x.txt::boom%0A  ::add-mask::secret%0D::warning::"
              "x.txt-gone: cannot read: No such file or directory\n");
    const ToolRun sarif = RunTool({"check", "--format=sarif", gone});
    EXPECT_EQ(sarif.err,
              "korridon-map: lvl\\n::error file=x.txt::boom\\n  ::add-mask::secret\\r::warning::"
              "x.txt-gone: cannot read: No such file or directory\n");
}

TEST(Report, ExitStatusIsTheSameInEveryFormat) {
    ScratchFolder folder;
    const std::string clean = folder.Write("clean.txt", CLEAN);
    const std::string odd = folder.Write("odd.txt", B("p"));
    const std::string gone = folder.Path("gone.txt");
    for (const char* format : {"text", "json", "sarif", "github", "gitlab"}) {
        const std::string option = std::string("--format=") + format;
        EXPECT_EQ(RunTool({"check", option, clean}).status, 0) << format;
        EXPECT_EQ(RunTool({"check", option, clean, odd}).status, 1) << format;
        EXPECT_EQ(RunTool({"check", option, odd, gone}).status, 2) << format;
        EXPECT_EQ(RunTool({"normalize", "--check", option, clean}).status, 0) << format;
        EXPECT_EQ(RunTool({"normalize", "--check", option, odd}).status, 1) << format;
        EXPECT_EQ(RunTool({"normalize", "--check", option, odd, gone}).status, 2) << format;
    }
    // The structured formats are valid JSON even for no file read at all.
    EXPECT_FALSE(
        json::parse(RunTool({"check", "--format=sarif", gone}).out, nullptr, false).is_discarded());
}

TEST(Report, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"check", "--format=xml", "a.txt"},
         "korridon-map check: unknown format 'xml' (text, json, sarif, github or gitlab) (try "
         "'korridon-map check --help')\n"},
        {{"check", "--quiet", "--format=json", "a.txt"},
         "korridon-map check: --quiet is for the text format only (try 'korridon-map check "
         "--help')\n"},
        {{"normalize", "--format=json", "a.txt"},
         "korridon-map normalize: --format needs --check (try 'korridon-map normalize --help')\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

std::string ManPage() {
    std::ifstream page(KORRIDON_MAN_PAGE);
    std::stringstream text;
    text << page.rdbuf();
    return text.str();
}

// Text as troff prints it, filled into lines of at most 80 bytes as mandoc asks: hyphens as minus
// signs, so that a name can be copied and searched, and a line that would start with a control
// character guarded by "\&".
std::string Troff(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '-') {
            escaped += "\\-";
        } else if (c == '\\') {
            escaped += "\\e";
        } else {
            escaped += c;
        }
    }
    std::string out;
    std::string line;
    std::stringstream words(escaped);
    for (std::string word; words >> word;) {
        if (line.empty() && (word[0] == '.' || word[0] == '\'')) {
            word = "\\&" + word;
        }
        if (!line.empty() && line.size() + 1 + word.size() > 80) {
            out += line + "\n";
            line.clear();
            if (word[0] == '.' || word[0] == '\'') {
                word = "\\&" + word;
            }
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

// The man page's list of rules is the table's, every word: a rule added or changed there and not
// here fails, and the message is the list to paste.
TEST(Report, ManPageListsTheRulesOfTheTable) {
    std::string expected;
    for (const RuleInfo& rule : BuiltinRules()) {
        for (const std::string_view text : {rule.name, rule.summary, rule.description, rule.help}) {
            EXPECT_TRUE(IsUtf8(text) && text.find_first_of("\n\\") == std::string_view::npos &&
                        std::all_of(text.begin(), text.end(),
                                    [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
                << rule.name;
        }
        expected += ".TP\n.B " + Troff(rule.name) + "\n" + Troff(rule.description) + "\n" +
                    Troff(rule.help) + "\nDefault severity:\n.BR " + SeverityWord(rule.severity) +
                    " .\n";
    }
    const std::string man = ManPage();
    const size_t section = man.find(".SS Rules\n");
    ASSERT_NE(section, std::string::npos);
    const size_t start = man.find(".TP\n", section);
    const size_t end = man.find(".SS ", section + 1);
    ASSERT_LT(start, end);
    EXPECT_EQ(man.substr(start, end - start), expected);
}

// The formats of the table, and no others, in the man page and the README; the rules' names in
// both formats' places follow from the reports.
TEST(Report, ManPageAndReadmeNameTheFormatsOfTheTable) {
    const std::string man = ManPage();
    std::ifstream file(KORRIDON_README);
    std::stringstream readmeText;
    readmeText << file.rdbuf();
    const std::string readme = readmeText.str();
    // The man page: each format after the first has its section under REPORTS, and check's
    // --format lists them all, in the table's order.
    const size_t reports = man.find(".SH REPORTS\n");
    ASSERT_NE(reports, std::string::npos);
    std::vector<std::string> sections;
    for (size_t at = man.find("\n.SS ", reports); at != std::string::npos;
         at = man.find("\n.SS ", at + 1)) {
        const size_t from = at + 5;
        const std::string name = man.substr(from, man.find('\n', from) - from);
        if (name != "Rules") {
            sections.push_back(name);
        }
        if (man.find("\n.SH ", at) < man.find("\n.SS ", at + 1)) {
            break;
        }
    }
    const size_t option = man.find(".BI \\-\\-format \" FORMAT\"\nWrite the findings");
    ASSERT_NE(option, std::string::npos);
    const std::string paragraph = man.substr(option, man.find("\nIn those", option) - option);
    std::vector<std::string> listed;
    std::stringstream lines(paragraph);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".B ", 0) == 0 || line.rfind(".BR ", 0) == 0) {
            std::string word = line.substr(line.find(' ') + 1);
            word = word.substr(0, word.find(' '));
            if (word != "REPORTS") {
                listed.push_back(word);
            }
        }
    }
    std::vector<std::string> names;
    for (const ReportFormatInfo& format : ReportFormats()) {
        names.emplace_back(format.name);
    }
    EXPECT_EQ(listed, names);
    EXPECT_EQ(sections, std::vector<std::string>(names.begin() + 1, names.end()));
    // The README: the formats' list in the example's comment and each one's word in the section
    // on CI.
    std::string list;
    for (size_t i = 1; i < names.size(); ++i) {
        list += (i == 1 ? "" : ", ") + names[i];
    }
    EXPECT_NE(readme.find("# the same findings for CI (" + list + ")"), std::string::npos) << list;
    const size_t ci = readme.find("## Level checks in CI and code review");
    ASSERT_NE(ci, std::string::npos);
    const std::string section = readme.substr(ci, readme.find("\n## ", ci + 1) - ci);
    for (size_t i = 1; i < names.size(); ++i) {
        EXPECT_NE(section.find("`" + names[i] + "`"), std::string::npos) << names[i];
    }
}

}  // namespace
