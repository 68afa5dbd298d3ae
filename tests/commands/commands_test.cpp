// korridon-map's commands run in-process on files written in a scratch folder.

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "tool_test_support.h"

namespace {

const Bytes CLEAN = WrittenBytes(SampleField());
const Bytes CR_ONLY = WrittenBytes(SampleField(), "\r");
const Bytes CUT_SHORT = WrittenBytes(SampleField(), "\n");

int CountLines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(Check, ReportsEachFileAndSumsUp) {
    ScratchFolder folder;
    const std::string clean = folder.Write("clean.txt", CLEAN);
    const std::string odd = folder.Write("odd.txt", B("PP\r\n"));
    // A name that is not UTF-8 is printed as the bytes it is.
    const std::string latin = folder.Write("\xE9t\xE9.txt", B("p"));

    ToolRun run = RunTool({"check", clean, odd, latin});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, odd + ":1:3: warning: short line: 2 of 26 cells (the rest written as '-') " +
                           "[short-line]\n" + odd +
                           ":2:1: warning: missing lines: the file holds 1 of 13 rows (the "
                           "rest written as '-') [missing-lines]\n" +
                           latin + ":1:1: warning: lower-case 'p' (written as 'P') [lower-case]\n" +
                           latin +
                           ":1:2: warning: short line: 1 of 26 cells (the rest written as '-') "
                           "[short-line]\n" +
                           latin +
                           ":1:2: warning: no line end after the last line (written as CR LF) "
                           "[no-line-end]\n" +
                           latin +
                           ":1:2: warning: missing lines: the file holds 1 of 13 rows (the rest "
                           "written as '-') [missing-lines]\n"
                           "3 files checked, 1 clean, 6 diagnostics\n");
    EXPECT_EQ(run.err, "");

    run = RunTool({"check", "--quiet", clean, odd});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "2 files checked, 1 clean, 2 diagnostics\n");

    run = RunTool({"check", clean, clean});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "2 files checked, 2 clean, 0 diagnostics\n");
}

TEST(Check, UnreadableFileIsNamedAndTheOthersStillChecked) {
    ScratchFolder folder;
    const std::string missing = folder.Path("missing.txt");
    const std::string odd = folder.Write("odd.txt", CR_ONLY);
    const ToolRun run = RunTool({"check", missing, folder.Root(), odd});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + missing + ": cannot read: No such file or directory\n" +
                           "korridon-map: " + folder.Root() + ": cannot read: Is a directory\n");
    EXPECT_EQ(CountLines(run.out), FIELD_ROWS + 1);
    EXPECT_NE(run.out.find("1 file checked, 0 clean, 13 diagnostics, 2 unreadable\n"),
              std::string::npos);
}

struct UsageCase {
    std::vector<std::string> args;
    std::string err;
};

TEST(CommandLine, UsageErrorsAreOneLineAndExitTwo) {
    const std::vector<UsageCase> cases = {
        {{}, "korridon-map: no command given (try 'korridon-map --help')\n"},
        {{"draw"}, "korridon-map: unknown command 'draw' (try 'korridon-map --help')\n"},
        {{"--verbose"}, "korridon-map: unknown option '--verbose' (try 'korridon-map --help')\n"},
        {{"check"}, "korridon-map check: no FILE given (try 'korridon-map check --help')\n"},
        {{"check", "-q", "m.txt"},
         "korridon-map check: unknown option '-q' (try 'korridon-map check --help')\n"},
        {{"normalize", "--quiet", "m.txt"},
         "korridon-map normalize: unknown option '--quiet' (try 'korridon-map normalize "
         "--help')\n"},
        {{"normalize", "--check"},
         "korridon-map normalize: no FILE given (try 'korridon-map normalize --help')\n"},
        {{"render", "-o", "x.png"},
         "korridon-map render: no MAP given (try 'korridon-map render --help')\n"},
        {{"render", "m.txt"},
         "korridon-map render: no output given (-o OUT.png, or -o - for standard output) (try "
         "'korridon-map render --help')\n"},
        {{"render", "m.txt", "-o"},
         "korridon-map render: option '-o' needs a value (try 'korridon-map render --help')\n"},
        {{"render", "m.txt", "-o", "x.png", "--sprites"},
         "korridon-map render: option '--sprites' needs a value (try 'korridon-map render "
         "--help')\n"},
        // An empty sheet path is as good as none, whichever way it is given.
        {{"render", "m.txt", "-o", "x.png", "--sprites="},
         "korridon-map render: option '--sprites' needs a value (try 'korridon-map render "
         "--help')\n"},
        {{"render", "m.txt", "-o", "x.png", "--sprites", ""},
         "korridon-map render: option '--sprites' needs a value (try 'korridon-map render "
         "--help')\n"},
        {{"render", "m.txt", "-o", "x.png", "--scale", "17"},
         "korridon-map render: scale '17' is not a whole number from 1 to 16 (try 'korridon-map "
         "render --help')\n"},
        {{"render", "m.txt", "-o", "x.png", "--scale=0"},
         "korridon-map render: scale '0' is not a whole number from 1 to 16 (try 'korridon-map "
         "render --help')\n"},
        {{"render", "m.txt", "-o", "x.png", "--scale", "2x"},
         "korridon-map render: scale '2x' is not a whole number from 1 to 16 (try 'korridon-map "
         "render --help')\n"},
        {{"render", "a.txt", "b.txt", "-o", "x.png"},
         "korridon-map render: only one MAP, got 'b.txt' as well (try 'korridon-map render "
         "--help')\n"},
    };
    for (const UsageCase& c : cases) {
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(c.args);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

TEST(CommandLine, HelpAndVersion) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--help"}, "Usage: korridon-map COMMAND"},
        {{"check", "--help"}, "Usage: korridon-map check"},
        {{"normalize", "x.txt", "--help"}, "Usage: korridon-map normalize"},
        {{"render", "--help"}, "Usage: korridon-map render"},
        {{"--version"},
         std::string("korridon-map (korridon-editor) ") + KORRIDON_VERSION + "\nCopyright (C) 2"},
    };
    for (const auto& [args, start] : cases) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.rfind(start, 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
    // GNU's form: the licence after the copyright; the tool's help ends with where bugs go.
    const ToolRun version = RunTool({"--version"});
    EXPECT_NE(version.out.find("\nLicense MIT: "), std::string::npos) << version.out;
    EXPECT_TRUE(version.out.ends_with("There is NO WARRANTY, to the extent permitted by law.\n"))
        << version.out;
    const ToolRun help = RunTool({"--help"});
    const size_t bugs = help.out.rfind("\n\nReport bugs to");
    ASSERT_NE(bugs, std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("\n  ", bugs), std::string::npos) << help.out;
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
    ScratchFolder folder;
    folder.Write("-q", CLEAN);
    ASSERT_EQ(chdir(folder.Root().c_str()), 0);
    const ToolRun run = RunTool({"check", "--", "-q"});
    EXPECT_EQ(chdir("/"), 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1 file checked, 1 clean, 0 diagnostics\n");
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

// Puts the file's modification time far in the past, so that any rewrite shows.
void MakeOld(const std::string& path) {
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(Normalize, RewritesOddFilesAndLeavesCleanOnesUntouched) {
    ScratchFolder folder;
    const std::string clean = folder.Write("clean.txt", CLEAN);
    const std::string odd = folder.Write("odd.txt", CR_ONLY);
    const std::string lower = folder.Write("lower.txt", B("pc"));
    // The written form with an empty line after it: the same level, but not the written form.
    Bytes extraLine = CLEAN;
    extraLine.insert(extraLine.end(), {'\r', '\n'});
    const std::string tail = folder.Write("tail.txt", extraLine);
    MakeOld(clean);
    const struct stat before = StatOf(clean);

    const ToolRun run = RunTool({"normalize", clean, odd, lower, tail});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, odd + ": normalized\n" + lower + ": normalized\n" + tail + ": normalized\n");
    EXPECT_EQ(ScratchFolder::Read(odd), CLEAN);
    EXPECT_EQ(ScratchFolder::Read(tail), CLEAN);
    Field pc{};
    pc[0][0] = CELL_P;
    pc[0][1] = CELL_C;
    EXPECT_EQ(ScratchFolder::Read(lower), WrittenBytes(pc));

    const struct stat after = StatOf(clean);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // A second run finds nothing to do.
    EXPECT_EQ(RunTool({"normalize", "--check", clean, odd, lower}).status, 0);
}

TEST(Normalize, CheckChangesNothing) {
    ScratchFolder folder;
    const std::string clean = folder.Write("clean.txt", CLEAN);
    const std::string odd = folder.Write("odd.txt", CR_ONLY);
    MakeOld(odd);
    const ToolRun run = RunTool({"normalize", "--check", clean, odd});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, odd + ": would change\n");
    EXPECT_EQ(ScratchFolder::Read(odd), CR_ONLY);
    EXPECT_EQ(StatOf(odd).st_mtim.tv_sec, 1000000000);
}

TEST(Normalize, CutShortFileIsRefusedUnlessForced) {
    ScratchFolder folder;
    const std::string cut = folder.Write("cut.txt", CUT_SHORT);
    const std::string odd = folder.Write("odd.txt", CR_ONLY);

    ToolRun run = RunTool({"normalize", cut, odd});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, cut +
                           ":2:1: warning: read cut short: a cell byte outside the 26x13 grid "
                           "ends the read; it and the 323 bytes after it are dropped "
                           "[cut-short]\n"
                           "korridon-map: " +
                           cut +
                           ": refused: normalizing would drop what the read did not reach "
                           "(--force drops it)\n");
    EXPECT_EQ(ScratchFolder::Read(cut), CUT_SHORT);
    EXPECT_EQ(ScratchFolder::Read(odd), CLEAN);  // the other files are still done

    run = RunTool({"normalize", "--force", cut});
    EXPECT_EQ(run.status, 0) << run.err;
    Field firstRow{};
    firstRow[0] = SampleField()[0];
    EXPECT_EQ(ScratchFolder::Read(cut), WrittenBytes(firstRow));
}

// --lf-line-ends: each LF is a row end in a file without CR, as before git took the CRs. A file
// with any CR, or one still cut short, is refused untouched; one in the written form is left.
TEST(Normalize, LfLineEndsRepairOnlyFilesWithoutCr) {
    ScratchFolder folder;
    const std::string lf = folder.Write("lf.txt", WrittenBytes(SampleField(), "\n"));
    const std::string clean = folder.Write("clean.txt", CLEAN);
    Bytes mixedBytes = WrittenBytes(SampleField(), "\n");
    mixedBytes[26] = '\r';  // one CR: the LFs may be stray bytes, not git's line ends
    const std::string mixed = folder.Write("mixed.txt", mixedBytes);
    const Bytes longBytes = B(std::string(27, '.') + "\n");
    const std::string longLine = folder.Write("long.txt", longBytes);

    ToolRun run = RunTool({"normalize", "--lf-line-ends", "--check", lf, clean});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, lf + ": would change\n");
    run = RunTool({"normalize", "--lf-line-ends", lf, clean, mixed, longLine});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, lf + ": normalized\n");
    EXPECT_EQ(run.err, "korridon-map: " + mixed +
                           ": refused: it holds a CR, so its LFs are not the row ends git took "
                           "the CRs from (normalize it without --lf-line-ends)\n"
                           "korridon-map: " +
                           longLine +
                           ": refused: even with LF as the row end its read is cut short; not a "
                           "level\n");
    EXPECT_EQ(ScratchFolder::Read(lf), WrittenBytes(SampleField()));
    EXPECT_EQ(ScratchFolder::Read(clean), CLEAN);
    EXPECT_EQ(ScratchFolder::Read(mixed), mixedBytes);
    EXPECT_EQ(ScratchFolder::Read(longLine), longBytes);
    // Short lines and a missing last line end read as they would with CR LF.
    const std::string shortLines = folder.Write("short.txt", B("P\n\nC"));
    EXPECT_EQ(RunTool({"normalize", "--lf-line-ends", shortLines}).status, 0);
    Field field{};
    field[0][0] = CELL_P;
    field[2][0] = CELL_C;
    EXPECT_EQ(ScratchFolder::Read(shortLines), WrittenBytes(field));

    run = RunTool({"normalize", "--lf-line-ends", "--force", mixed});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "korridon-map normalize: --lf-line-ends refuses what --force would drop "
              "(try 'korridon-map normalize --help')\n");
}

TEST(Normalize, SavesAsSafelyAsTheEditor) {
    ScratchFolder folder;
    // A link is followed: the link stays, its target gets the new content.
    const std::string target = folder.Write("target.txt", CR_ONLY);
    const std::string link = folder.Path("link.txt");
    ASSERT_EQ(symlink("target.txt", link.c_str()), 0);
    // Permission bits survive the rewrite.
    const std::string shared = folder.Write("shared.txt", CR_ONLY);
    ASSERT_EQ(chmod(shared.c_str(), 0640), 0);
    // A read-only file is refused and named.
    const std::string locked = folder.Write("locked.txt", CR_ONLY);
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);

    const ToolRun run = RunTool({"normalize", link, shared, locked});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + locked + ": cannot save: Permission denied\n");
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ScratchFolder::Read(target), CLEAN);
    EXPECT_EQ(ScratchFolder::Read(shared), CLEAN);
    EXPECT_EQ(StatOf(shared).st_mode & 07777, 0640u);
    EXPECT_EQ(ScratchFolder::Read(locked), CR_ONLY);
    EXPECT_EQ(StatOf(locked).st_mode & 07777, 0444u);
}

TEST(Normalize, UnreadableFileIsNamed) {
    ScratchFolder folder;
    const std::string missing = folder.Path("missing.txt");
    const ToolRun run = RunTool({"normalize", missing});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korridon-map: " + missing + ": cannot read: No such file or directory\n");
}

}  // namespace
