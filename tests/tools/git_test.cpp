// korridon-map as git's merge driver, external diff and difftool, with real git in a scratch
// repository. git runs the installed form of the tool: the real binary, through the shell.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "map_file.h"
#include "test_support.h"
#include "tool_test_support.h"

extern char** environ;

namespace {

// For git's shell: the path in single quotes, each quote in it closed, escaped and reopened.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

class GitTest : public testing::Test {
  protected:
    void SetUp() override {
        // Nothing of the machine's or the user's git set-up may reach the test, nor the test's
        // the user's. The tool is set up with the README's lines.
        m_home = m_folder.Path("home");
        ASSERT_EQ(mkdir(m_home.c_str(), 0700), 0);
        ASSERT_EQ(setenv("HOME", m_home.c_str(), 1), 0);
        ASSERT_EQ(setenv("XDG_CONFIG_HOME", (m_home + "/.config").c_str(), 1), 0);
        ASSERT_EQ(setenv("GIT_CONFIG_NOSYSTEM", "1", 1), 0);
        for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_EXTERNAL_DIFF",
                                 "GIT_CONFIG_GLOBAL", "GIT_CONFIG_PARAMETERS", "GIT_PAGER"}) {
            ASSERT_EQ(unsetenv(name), 0);
        }
        ASSERT_EQ(setenv("GIT_PAGER", "cat", 1), 0);
        ASSERT_EQ(setenv("LC_ALL", "C", 1), 0);  // git's own messages, untranslated
        MakeRepo("repo", "sha1");
    }

    // A repository with the tool set up and the base level committed, as m_repo.
    void MakeRepo(const std::string& name, const std::string& objectFormat) {
        m_repo = m_folder.Path(name);
        const std::string tool = ShellQuoted(KORRIDON_MAP_PATH);
        ASSERT_EQ(Run({"git", "-c", "init.defaultBranch=main", "init", "-q",
                       "--object-format=" + objectFormat, m_repo}),
                  0)
            << m_err;
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"user.name", "Level Designer"},
                 {"user.email", "designer@example.org"},
                 {"merge.korridon.name", "Korridon levels, cell by cell"},
                 {"merge.korridon.driver", tool + " merge --name=%P -- %O %A %B"},
                 {"diff.korridon.command", tool + " diff --"},
                 {"difftool.korridon.cmd", tool + " diff -- \"$LOCAL\" \"$REMOTE\""},
             }) {
            ASSERT_EQ(Git({"config", key, value}), 0);
        }
        ASSERT_TRUE(
            WriteWholeFile(m_repo + "/.gitattributes", "*.txt merge=korridon diff=korridon\n"));
        Level(m_base);
        ASSERT_EQ(Git({"add", "."}), 0);
        ASSERT_EQ(Git({"commit", "-q", "-m", "base"}), 0);
    }

    // Runs the program with the arguments; its output in m_out and m_err.
    int Run(const std::vector<std::string>& args) {
        const std::string outPath = m_folder.Path("out.txt");
        const std::string errPath = m_folder.Path("err.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int e = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (e != 0) {
            ADD_FAILURE() << "cannot start " << args[0];
            return -1;
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
            ADD_FAILURE() << args[0] << " did not exit";
            return -1;
        }
        m_out = ReadWholeFile(outPath);
        m_err = ReadWholeFile(errPath);
        return WEXITSTATUS(status);
    }

    int Git(std::vector<std::string> args) {
        args.insert(args.begin(), {"git", "-C", m_repo});
        return Run(args);
    }

    void Level(const Field& field, const std::string& lineEnd = "\r\n",
               const std::string& name = "level.txt") {
        const Bytes bytes = WrittenBytes(field, lineEnd);
        ASSERT_TRUE(WriteWholeFile(m_repo + "/" + name, std::string(bytes.begin(), bytes.end())));
    }

    // A branch from main with the level named as given; a text in place of a field.
    void Commit(const std::string& branch, const Field& field,
                const std::string& name = "level.txt") {
        Commit(branch, Written(field), name);
    }
    void Commit(const std::string& branch, const std::string& text, const std::string& name) {
        ASSERT_EQ(Git({"checkout", "-q", "-B", branch, "main"}), 0) << m_err;
        ASSERT_TRUE(WriteWholeFile(m_repo + "/" + name, text));
        ASSERT_EQ(Git({"add", "--", name}), 0) << m_err;
        ASSERT_EQ(Git({"commit", "-q", "-m", branch}), 0) << m_err;
    }

    std::string LevelBytes(const std::string& name = "level.txt") const {
        return ReadWholeFile(m_repo + "/" + name);
    }

    static std::string Written(const Field& field) {
        const Bytes bytes = WrittenBytes(field);
        return std::string(bytes.begin(), bytes.end());
    }

    ScratchFolder m_folder;
    std::string m_home;
    std::string m_repo;
    std::string m_out;
    std::string m_err;
    Field m_base = SampleField();
};

// Two designers edit row 7, at columns 3 and 21: a line merge would conflict, the cells do not.
TEST_F(GitTest, EditsToDifferentCellsOfOneRowMergeCleanly) {
    ASSERT_EQ(m_base[6][2], CELL_DOT);
    ASSERT_EQ(m_base[6][20], CELL_DOLLAR);
    Field ours = m_base;
    ours[6][2] = CELL_HASH;
    Field theirs = m_base;
    theirs[6][20] = CELL_C;
    Commit("theirs", theirs);
    Commit("ours", ours);
    ASSERT_EQ(Git({"merge", "-q", "--no-edit", "theirs"}), 0) << m_out << m_err;
    EXPECT_NE(m_out.find("level.txt: merged, 1 cell from ours, 1 from theirs, 0 changed alike\n"),
              std::string::npos)
        << "the driver ran: " << m_out;
    Field merged = ours;
    merged[6][20] = CELL_C;
    EXPECT_EQ(LevelBytes(), Written(merged));
    ASSERT_EQ(Git({"status", "--porcelain"}), 0);
    EXPECT_EQ(m_out, "");
    ASSERT_EQ(Git({"rev-list", "--count", "--merges", "HEAD"}), 0);
    EXPECT_EQ(m_out, "1\n");
}

TEST_F(GitTest, ConflictingEditsLeaveAValidLevelAndAConflictedFile) {
    ASSERT_EQ(m_base[0][3], CELL_HASH - 2);
    ASSERT_EQ(m_base[6][20], CELL_DOLLAR);
    Field ours = m_base;
    ours[0][3] = CELL_HASH;
    ours[6][20] = CELL_EMPTY;
    Field theirs = m_base;
    theirs[0][3] = CELL_BANG;
    theirs[6][20] = CELL_DOT;
    theirs[12][0] = CELL_DOLLAR;  // clean
    Commit("theirs", theirs);
    Commit("ours", ours);
    EXPECT_EQ(Git({"merge", "--no-edit", "theirs"}), 1);
    EXPECT_NE(m_out.find("level.txt:1:4: conflict: base 'P', ours '#', theirs '!'\n"
                         "level.txt:7:21: conflict: base '$', ours '-', theirs '.'\n"
                         "level.txt: 2 conflicts, our kind kept in each; 1 cell from theirs "
                         "merged\n"),
              std::string::npos)
        << m_out;
    EXPECT_NE(m_out.find("CONFLICT (content): Merge conflict in level.txt"), std::string::npos)
        << m_out;
    Field expected = ours;
    expected[12][0] = CELL_DOLLAR;
    EXPECT_EQ(LevelBytes(), Written(expected));
    ASSERT_EQ(Git({"diff", "--name-only", "--diff-filter=U"}), 0);
    EXPECT_EQ(m_out, "level.txt\n");
    // While it is unmerged, git hands the external diff the path alone.
    ASSERT_EQ(Git({"diff", "--cached"}), 0) << m_err;
    EXPECT_EQ(m_out, "level.txt: unmerged, no cell diff until the merge is resolved\n");
}

TEST_F(GitTest, DiffAndDifftoolShowTheCells) {
    Field edited = m_base;
    edited[3][2] = CELL_HASH;
    edited[12][25] = CELL_EMPTY;
    ASSERT_NE(m_base[3][2], CELL_HASH);
    ASSERT_EQ(m_base[12][25], CELL_P);
    Level(edited);
    const std::string lines = std::string("level.txt:4:3: '") +
                              static_cast<char>(KIND_CHARS[m_base[3][2]]) +
                              "' -> '#'\nlevel.txt:13:26: 'P' -> '-'\nlevel.txt: 2 cells changed\n";
    ASSERT_EQ(Git({"diff"}), 0) << m_err;
    EXPECT_EQ(m_out, lines);
    // difftool runs its tool only where no diff driver with a command claims the file; git
    // would run the driver above in its place.
    ASSERT_TRUE(WriteWholeFile(m_repo + "/.gitattributes", "*.txt merge=korridon\n"));
    ASSERT_EQ(Git({"-c", "diff.korridon.command=false", "difftool", "-y", "--tool=korridon", "--",
                   "level.txt"}),
              0)
        << m_err;
    EXPECT_EQ(m_out, lines);
    ASSERT_EQ(Git({"checkout", "-q", ".gitattributes"}), 0);

    // A file whose bytes change but whose level does not; and a new one.
    Level(m_base, "\r");
    ASSERT_TRUE(WriteWholeFile(m_repo + "/new.txt", "P"));
    ASSERT_EQ(Git({"add", "."}), 0);
    ASSERT_EQ(Git({"diff", "--cached"}), 0) << m_err;
    EXPECT_EQ(m_out,
              "level.txt: 0 cells changed\nnew.txt:1:1: '-' -> 'P'\n"
              "new.txt: 1 cell changed (new file)\n");
}

// A level whose name begins with '-': git puts its name first, and a file at the top of the tree
// is also passed by that name as the new side. The README's "--" and "--name=%P" keep them names.
TEST_F(GitTest, LevelsWhoseNamesBeginWithADash) {
    ASSERT_EQ(mkdir((m_repo + "/levels").c_str(), 0755), 0);
    Level(m_base, "\r\n", "-x.txt");
    Level(m_base, "\r\n", "levels/-x.txt");
    ASSERT_EQ(Git({"add", "."}), 0);
    ASSERT_EQ(Git({"commit", "-q", "-m", "dashes"}), 0);
    ASSERT_EQ(m_base[0][0], CELL_EMPTY);
    Field edited = m_base;
    edited[0][0] = CELL_HASH;
    Level(edited, "\r\n", "-x.txt");
    Level(edited, "\r\n", "levels/-x.txt");
    const std::string lines = "-x.txt:1:1: '-' -> '#'\n-x.txt: 1 cell changed\n";
    ASSERT_EQ(Git({"diff"}), 0) << m_err;
    EXPECT_EQ(m_out, lines + "levels/-x.txt:1:1: '-' -> '#'\nlevels/-x.txt: 1 cell changed\n");
    // In the level folder, --relative names the other one -x.txt too.
    ASSERT_EQ(Run({"git", "-C", m_repo + "/levels", "diff", "--relative"}), 0) << m_err;
    EXPECT_EQ(m_out, lines);
    // difftool's $REMOTE is the file itself, "-x.txt", where no diff driver claims it.
    ASSERT_TRUE(WriteWholeFile(m_repo + "/.gitattributes", "*.txt merge=korridon\n"));
    ASSERT_EQ(Git({"difftool", "-y", "--tool=korridon", "--", "-x.txt"}), 0) << m_err;
    EXPECT_EQ(m_out, lines);
    ASSERT_EQ(Git({"checkout", "-q", "--", "."}), 0);

    // And the merge driver, whose %P is the name.
    Field ours = m_base;
    ours[6][2] = CELL_HASH;
    Field theirs = m_base;
    theirs[6][20] = CELL_C;
    Commit("theirs", theirs, "-x.txt");
    Commit("ours", ours, "-x.txt");
    ASSERT_EQ(Git({"merge", "-q", "--no-edit", "theirs"}), 0) << m_out << m_err;
    EXPECT_NE(m_out.find("-x.txt: merged, 1 cell from ours, 1 from theirs, 0 changed alike\n"),
              std::string::npos)
        << "the driver ran: " << m_out;
    Field merged = ours;
    merged[6][20] = CELL_C;
    EXPECT_EQ(LevelBytes("-x.txt"), Written(merged));
}

// git's base is empty when both sides added the file: every cell where they differ conflicts.
TEST_F(GitTest, BothSidesAddingALevelConflictWhereTheyDiffer) {
    Field ours = m_base;
    ours[0][0] = CELL_HASH;
    Commit("theirs", m_base, "new.txt");
    Commit("ours", ours, "new.txt");
    EXPECT_EQ(Git({"merge", "--no-edit", "theirs"}), 1);
    EXPECT_NE(m_out.find("new.txt:1:1: conflict: no base, ours '#', theirs '-'\n"
                         "new.txt: 1 conflict, our kind kept in each; 0 cells from theirs "
                         "merged\n"),
              std::string::npos)
        << m_out << m_err;
    EXPECT_NE(m_out.find("CONFLICT (add/add): Merge conflict in new.txt"), std::string::npos)
        << m_out;
    EXPECT_EQ(LevelBytes("new.txt"), Written(ours));
}

// An emptied THEIRS would have wiped our cells; refused, git marks the file conflicted and it
// holds our level as it was.
TEST_F(GitTest, ATheirsThatEndsEarlyLeavesOursAsItWas) {
    Field ours = m_base;
    ours[6][2] = CELL_HASH;
    Commit("theirs", std::string(), "level.txt");
    Commit("ours", ours);
    EXPECT_EQ(Git({"merge", "--no-edit", "theirs"}), 1);
    EXPECT_NE(
        m_err.find(":1:1: error: THEIRS of level.txt ends early: the file holds 0 of 13 rows"),
        std::string::npos)
        << m_err;
    EXPECT_NE(m_out.find("CONFLICT (content): Merge conflict in level.txt"), std::string::npos)
        << m_out;
    EXPECT_EQ(LevelBytes(), Written(ours));
}

// git names objects by 40 hex digits in a SHA-1 repository and by 64 in a SHA-256 one, and calls
// the diff for a deleted file and for a change of mode alone as well.
TEST_F(GitTest, DiffOfDeletedFilesAndModeChangesInBothObjectFormats) {
    for (const std::string format : {"sha1", "sha256"}) {
        SCOPED_TRACE(format);
        MakeRepo("repo-" + format, format);
        ASSERT_EQ(chmod((m_repo + "/level.txt").c_str(), 0755), 0);
        ASSERT_EQ(Git({"diff"}), 0) << m_err;
        EXPECT_EQ(m_out, "level.txt: 0 cells changed\n");
        EXPECT_EQ(m_err, "");

        ASSERT_EQ(Git({"rm", "-q", "-f", "level.txt"}), 0) << m_err;
        ASSERT_EQ(Git({"diff", "--cached"}), 0) << m_err;
        EXPECT_EQ(m_err, "");
        const std::string summary =
            "level.txt: " + std::to_string(364 - 13 * 2 - CountKind(m_base, CELL_EMPTY)) +
            " cells changed (deleted file)\n";
        ASSERT_GE(m_out.size(), summary.size());
        EXPECT_EQ(m_out.substr(m_out.size() - summary.size()), summary);
        EXPECT_EQ(m_out.rfind("level.txt:1:", 0), 0u) << m_out;
    }
}

}  // namespace
