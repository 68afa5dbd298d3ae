#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "command.h"
#include "command_texts.h"
#include "commands.h"
#include "output_file.h"
#include "report_format.h"
#include "team_check.h"
#include "text_format.h"

int ReportOutOfMemory(std::FILE* err) {
    std::fprintf(err, "%s: %s\n", TOOL_NAME, TEXT_OUT_OF_MEMORY);
    return EXIT_TROUBLE;
}

void ReportUnreadable(CReport& report, const std::string& path, const std::string& reason) {
    const std::string message = Printf(TEXT_UNREADABLE_MESSAGE, reason.c_str());
    report.Add(Finding{path, 0, 0, 0, {}, RuleIndex(FileRule::Unreadable), message});
}

namespace {

// The rules of the run's reports: the built-in ones, then the team's.
std::vector<RuleInfo> RunRules(const CTeamCheck& team) {
    const std::span<const RuleInfo> builtIn = BuiltinRules();
    std::vector<RuleInfo> rules(builtIn.begin(), builtIn.end());
    for (const TeamRule* pRule : team.Rules()) {
        static constexpr Severity SEVERITIES[] = {Severity::Note, Severity::Warning,
                                                  Severity::Error};
        rules.push_back(RuleInfo{pRule->name,
                                 pRule->message,
                                 pRule->message,
                                 pRule->help.empty() ? pRule->message : pRule->help,
                                 {},
                                 SEVERITIES[static_cast<size_t>(pRule->severity)]});
    }
    return rules;
}

int Check(const std::vector<std::string>& files, const CheckOptions& options, std::FILE* out,
          std::FILE* err) {
    // Every level's config first: one that cannot be used stops the run before any output.
    CTeamCheck team;
    if (!team.Prepare(files, options.team, err, options.pFormat->ShownName)) {
        return EXIT_TROUBLE;
    }
    int32_t nChecked = 0;
    int32_t nClean = 0;
    int32_t nUnreadable = 0;
    long long nDiagnostics = 0;
    bool bFound = false;  // a finding of severity warning or error
    const std::vector<RuleInfo> rules = RunRules(team);
    const size_t nFirstTeamRule = BuiltinRules().size();
    const std::unique_ptr<CReport> report = options.pFormat->Make(ReportSetup{"check", rules, out});
    const bool bLineText = report->WantsLineText();
    // One buffer and one scan for all files: after the first, a file costs no allocation.
    std::vector<uint8_t> bytes;
    MapScan scan;
    std::vector<TeamFinding> teamFindings;
    std::string reason;
    for (size_t nFile = 0; nFile < files.size(); ++nFile) {
        const std::string& path = files[nFile];
        if (!ReadInputFile(path, bytes, err, &reason, options.pFormat->ShownName)) {
            ++nUnreadable;
            ReportUnreadable(*report, path, reason);
            continue;
        }
        // The scanner reads the bytes by the editor reader's own rules (the tests and the fuzz
        // target hold it to ReadMap), so check needs no second read of them.
        ScanMap(bytes.data(), bytes.size(), MAX_DIAGNOSTICS_KEPT, scan);
        team.BeginFile(nFile, path);
        CTeamCheck::EvaluateHow how;
        how.bKeep = !options.bQuiet;
        how.bLineText = bLineText;
        how.bEveryCellRead = scan.nByProblem[static_cast<size_t>(MapProblem::ShortLine)] == 0 &&
                             scan.nByProblem[static_cast<size_t>(MapProblem::MissingLines)] == 0 &&
                             scan.read == MapRead::Whole;
        team.Evaluate(scan.field, bytes.data(), bytes.size(), teamFindings, how);
        ++nChecked;
        // The built-in rules that apply: the diagnostics of the others are neither shown nor
        // counted.
        int64_t nFileDiagnostics = scan.nDiagnostics;
        if (!team.AllBuiltInApply()) {
            nFileDiagnostics = 0;
            for (size_t i = 0; i < scan.nByProblem.size(); ++i) {
                nFileDiagnostics += team.Applies()[i] ? scan.nByProblem[i] : 0;
            }
        }
        bFound = bFound || nFileDiagnostics > 0 || team.SeriousFound();
        const int64_t nFindings =
            nFileDiagnostics + static_cast<int64_t>(teamFindings.size()) + team.NotKept();
        if (nFindings == 0) {
            ++nClean;
        }
        nDiagnostics += nFindings;
        if (options.bQuiet) {
            continue;
        }
        ReportScan(*report, path, bytes.data(), bytes.size(), scan,
                   team.AllBuiltInApply() ? nullptr : team.Applies().data());
        for (const TeamFinding& finding : teamFindings) {
            report->Add(Finding{path, finding.nLine, finding.nColumn, 0, finding.lineText,
                                nFirstTeamRule + team.RuleIndex(finding.pRule),
                                finding.pRule->message});
        }
        if (team.NotKept() > 0) {
            ReportNotShown(*report, path, team.NotKept());
        }
    }
    std::string summary = Printf(TEXT_CHECK_SUMMARY, nChecked, nChecked == 1 ? "" : "s", nClean,
                                 nDiagnostics, nDiagnostics == 1 ? "" : "s");
    if (nUnreadable > 0) {
        summary += Printf(TEXT_CHECK_UNREADABLE, nUnreadable);
    }
    const int status = nUnreadable > 0 ? EXIT_TROUBLE : (bFound ? EXIT_FOUND : EXIT_CLEAN);
    const SummaryCount counts[] = {{"checked", nChecked},
                                   {"clean", nClean},
                                   {"diagnostics", nDiagnostics},
                                   {"unreadable", nUnreadable}};
    report->End(counts, summary, status);
    if (FlushOut(out, err) != EXIT_CLEAN) {
        return EXIT_TROUBLE;
    }
    return status;
}

}  // namespace

int RunCheck(const std::vector<std::string>& files, const CheckOptions& options, std::FILE* out,
             std::FILE* err) {
    try {
        return Check(files, options, out, err);
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(err);
    }
}

bool TakeReportFormat(const std::string& word, const ReportFormatInfo*& pFormat,
                      const char* context, std::FILE* err) {
    pFormat = FindReportFormat(word);
    if (pFormat != nullptr) {
        return true;
    }
    UsageError(err, std::string(TOOL_NAME) + " " + context,
               Printf(TEXT_BAD_FORMAT, word.c_str(), ReportFormatNames().c_str()));
    return false;
}

std::string FormatsHelp() {
    std::string text = TEXT_HELP_FORMATS;
    size_t nWidth = 0;
    for (const ReportFormatInfo& format : ReportFormats()) {
        nWidth = std::max(nWidth, std::strlen(format.name));
    }
    for (const ReportFormatInfo& format : ReportFormats()) {
        text += "  ";
        text += format.name;
        text += std::string(nWidth + 2 - std::strlen(format.name), ' ');
        text += format.summary;
        text += '\n';
    }
    return text;
}

const char* FormatOptionHelp() {
    static const std::string help = [] {
        std::string names = ReportFormatNames();
        const std::string first = ReportFormats().front().name;
        return names.replace(0, first.size(), first + " (the default)");
    }();
    return help.c_str();
}

namespace {

const OptionInfo CHECK_OPTIONS[] = {
    {"--quiet", nullptr, "print the summary line only"},
    {"--format", "FORMAT", FormatOptionHelp(), Completion::ReportFormat},
    {"--config", "FILE", "the team's rules from FILE for every level", Completion::AnyFile},
    {"--isolated", nullptr, "no team rules: the built-in rules alone"},
    {"--select", "RULE,...", "only these rules, built-in or the team's", Completion::RuleList},
    {"--ignore", "RULE,...", "not these rules", Completion::RuleList},
};
constexpr OperandInfo CHECK_OPERANDS[] = {{"FILE", Completion::Map, true}};

// The formats, then every rule with its severity and summary, from their tables.
std::string CheckMoreHelp() {
    std::string text = FormatsHelp() + "\n" + TEXT_HELP_RULES;
    size_t nWidth = 0;
    for (const RuleInfo& rule : BuiltinRules()) {
        nWidth = std::max(nWidth, rule.name.size());
    }
    for (const RuleInfo& rule : BuiltinRules()) {
        text += "  ";
        text += rule.name;
        text += std::string(nWidth + 2 - rule.name.size(), ' ');
        const std::string severity = SeverityWord(rule.severity);
        text += severity + std::string(std::strlen("warning") + 2 - severity.size(), ' ');
        text += rule.summary;
        text += '\n';
    }
    return text;
}

CommandRun BindCheck(CLI::App& app, const CommandInfo& info) {
    auto pQuiet = std::make_shared<bool>(false);
    auto pFormat = std::make_shared<std::string>("text");
    auto pTeam = std::make_shared<TeamCheckOptions>();
    AddFlag(app, info, "--quiet", *pQuiet);
    AddValue(app, info, "--format", *pFormat);
    AddValue(app, info, "--config", pTeam->config);
    AddFlag(app, info, "--isolated", pTeam->bIsolated);
    AddValue(app, info, "--select", pTeam->select);
    AddValue(app, info, "--ignore", pTeam->ignore);
    return [pQuiet, pFormat, pTeam](const std::vector<std::string>& files, std::FILE* out,
                                    std::FILE* err) {
        CheckOptions options;
        options.bQuiet = *pQuiet;
        options.team = *pTeam;
        if (!TakeReportFormat(*pFormat, options.pFormat, "check", err)) {
            return EXIT_TROUBLE;
        }
        if (options.bQuiet && !IsTextFormat(*options.pFormat)) {
            return UsageError(err, std::string(TOOL_NAME) + " check", TEXT_QUIET_FORMAT);
        }
        if (options.team.bIsolated && !options.team.config.empty()) {
            return UsageError(err, std::string(TOOL_NAME) + " check", TEXT_ISOLATED_CONFIG);
        }
        return RunCheck(files, options, out, err);
    };
}

}  // namespace

extern const CommandInfo CHECK_COMMAND = {
    "check",
    "[--quiet] [--format FORMAT] [--config FILE | --isolated] [--select RULE,...] "
    "[--ignore RULE,...] FILE...",
    "report what would not survive opening and saving in the editor, and a team's level rules",
    "Reads each file as the editor does and prints one diagnostic a line,\n"
    "FILE:LINE:COLUMN: warning: MESSAGE [RULE], for everything that opening and saving would\n"
    "change, then a summary line. Lines end at LF, CR LF or a lone CR; lines and columns count\n"
    "from 1, columns in bytes. --format writes the same findings for CI services and code\n"
    "review instead, files that cannot be read among them.\n"
    "A team's own rules come from the korridon.toml nearest to each level, in its folder or\n"
    "one above it (or from --config FILE); their findings follow the built-in ones, at the\n"
    "cell that breaks them, with the team's severity. A korridon.toml in a folder that\n"
    "another user owns or may write is not taken, with a note.",
    CHECK_OPTIONS,
    CHECK_OPERANDS,
    "0 when no rule found anything but notes, 1 on a finding of severity warning\n"
    "or error, 2 when a file could not be read or a korridon.toml could not be used.",
    BindCheck,
    CheckMoreHelp,
};
