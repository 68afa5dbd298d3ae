// korridon-map as git's merge driver, external diff and difftool, with real git in a scratch
// repository set up by setup-git. git runs the installed form of the tool: the real binary, found
// on PATH through the shell, as setup-git's lines name it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "map_file.h"
#include "test_support.h"
#include "tool_test_support.h"

extern char** environ;

namespace {

const std::string TOOL = KORRIDON_MAP_PATH;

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
        // No repository above the scratch folder is found, and the tool git runs is ours.
        ASSERT_EQ(setenv("GIT_CEILING_DIRECTORIES", m_folder.Root().c_str(), 1), 0);
        const char* path = std::getenv("PATH");
        const std::string front = std::filesystem::path(TOOL).parent_path().string();
        ASSERT_EQ(setenv("PATH", (front + ":" + (path != nullptr ? path : "")).c_str(), 1), 0);
        MakeRepo("repo", "sha1");
    }

    // A repository with the base level committed, as m_repo: set up by setup-git unless told
    // not to, after a .gitattributes that holds attributesBefore; with bAutoCrlf, a designer's
    // on Windows, where git converts line ends (core.autocrlf=true).
    void MakeRepo(const std::string& name, const std::string& objectFormat,
                  const std::string& attributesBefore = "", bool bSetUp = true,
                  bool bAutoCrlf = false) {
        m_repo = m_folder.Path(name);
        ASSERT_EQ(Run({"git", "-c", "init.defaultBranch=main", "init", "-q",
                       "--object-format=" + objectFormat, m_repo}),
                  0)
            << m_err;
        ASSERT_EQ(Git({"config", "user.name", "Level Designer"}), 0);
        ASSERT_EQ(Git({"config", "user.email", "designer@example.org"}), 0);
        if (bAutoCrlf) {
            ASSERT_EQ(Git({"config", "core.autocrlf", "true"}), 0);
        }
        if (!attributesBefore.empty()) {
            ASSERT_TRUE(WriteWholeFile(m_repo + "/.gitattributes", attributesBefore));
        }
        if (bSetUp) {
            ASSERT_EQ(SetupGit(), 0) << m_err;
        }
        Level(m_base);
        ASSERT_EQ(Git({"add", "."}), 0);
        ASSERT_EQ(Git({"commit", "-q", "-m", "base"}), 0) << m_err;
    }

    // korridon-map setup-git in folder (the repository by default).
    int SetupGit(const std::vector<std::string>& args = {}, std::string folder = "") {
        std::vector<std::string> all = {TOOL, "setup-git"};
        all.insert(all.end(), args.begin(), args.end());
        return Run(all, folder.empty() ? m_repo : folder);
    }

    // Runs the program with the arguments, in folder when one is given; its output in m_out and
    // m_err.
    int Run(const std::vector<std::string>& args, const std::string& folder = "") {
        const std::string outPath = m_folder.Path("out.txt");
        const std::string errPath = m_folder.Path("err.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (!folder.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        }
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

    static std::string Written(const Field& field, const std::string& lineEnd = "\r\n") {
        const Bytes bytes = WrittenBytes(field, lineEnd);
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
    // While it is unmerged, git diff --cached hands the external diff the path alone; plain git
    // diff shows git's own combined diff and runs no driver.
    ASSERT_EQ(Git({"diff", "--cached"}), 0) << m_err;
    EXPECT_EQ(m_out, "level.txt: unmerged, no cell diff until the merge is resolved\n");
    ASSERT_EQ(Git({"diff"}), 0) << m_err;
    EXPECT_EQ(m_out.rfind("diff --cc level.txt\n", 0), 0u) << m_out;
    EXPECT_EQ(m_out.find("unmerged"), std::string::npos) << m_out;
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

// setup-git writes what the README and the man page give as commands, once however often it
// runs; the attributes go to the top of the work tree from any folder in it.
TEST_F(GitTest, SetupGitWritesTheDocumentedLinesOnce) {
    const std::string attributes = LevelBytes(".gitattributes");
    EXPECT_EQ(attributes, "*.txt -text merge=korridon diff=korridon\n");
    const std::string config = ReadWholeFile(m_repo + "/.git/config");
    ASSERT_EQ(Git({"config", "--local", "--get-regexp", "^(merge|diff|difftool)\\.korridon\\."}),
              0);
    const std::string entries = m_out;
    std::ifstream readmeFile(KORRIDON_SOURCE_DIR "/README.md");
    std::ifstream manFile(KORRIDON_SOURCE_DIR "/packaging/korridon-map.1");
    const std::string readme((std::istreambuf_iterator<char>(readmeFile)), {});
    std::string man((std::istreambuf_iterator<char>(manFile)), {});
    for (size_t at = man.find("\\-"); at != std::string::npos; at = man.find("\\-", at)) {
        man.erase(at, 1);
    }
    std::istringstream lines(entries);
    int nEntries = 0;
    for (std::string line; std::getline(lines, line); ++nEntries) {
        const size_t space = line.find(' ');
        const std::string command =
            "git config " + line.substr(0, space) + " '" + line.substr(space + 1) + "'\n";
        EXPECT_NE(readme.find(command), std::string::npos) << command;
        EXPECT_NE(man.find(command), std::string::npos) << command;
    }
    EXPECT_EQ(nEntries, 4);
    EXPECT_NE(readme.find("echo 'levels/*.txt -text merge=korridon diff=korridon' >> "
                          ".gitattributes\n"),
              std::string::npos);
    EXPECT_NE(man.find("echo 'levels/*.txt -text merge=korridon diff=korridon' >> "
                       ".gitattributes\n"),
              std::string::npos);

    ASSERT_EQ(mkdir((m_repo + "/levels").c_str(), 0755), 0);
    const std::string both = attributes + "levels/*.txt -text merge=korridon diff=korridon\n";
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(SetupGit({}, m_repo + "/levels"), 0) << m_err;
        EXPECT_EQ(m_out, m_repo +
                             "/.gitattributes: already holds '*.txt -text merge=korridon "
                             "diff=korridon'\n"
                             "git config merge.korridon.name: already 'Korridon levels, "
                             "cell by cell'\n"
                             "git config merge.korridon.driver: already 'korridon-map merge "
                             "--name=%P -- %O %A %B'\n"
                             "git config diff.korridon.command: already 'korridon-map diff "
                             "--'\n"
                             "git config difftool.korridon.cmd: already 'korridon-map diff "
                             "-- \"$LOCAL\" \"$REMOTE\"'\n");
        EXPECT_EQ(LevelBytes(".gitattributes"), run == 0 ? attributes : both);
        EXPECT_EQ(ReadWholeFile(m_repo + "/.git/config"), config);
        // Another pattern is a line of its own, added once; the config stays as it is.
        ASSERT_EQ(SetupGit({"levels/*.txt"}), 0) << m_err;
        EXPECT_EQ(m_out.substr(0, m_out.find('\n') + 1),
                  m_repo +
                      (run == 0 ? "/.gitattributes: added" : "/.gitattributes: already holds") +
                      " 'levels/*.txt -text merge=korridon diff=korridon'\n");
        EXPECT_EQ(LevelBytes(".gitattributes"), both);
        EXPECT_EQ(ReadWholeFile(m_repo + "/.git/config"), config);
    }
    // A value of another's is replaced, and said so, however long: git's output is read whole.
    for (const std::string& theirs : {std::string("true"), "echo " + std::string(9000, 'x')}) {
        ASSERT_EQ(Git({"config", "diff.korridon.command", theirs}), 0);
        ASSERT_EQ(SetupGit(), 0) << m_err;
        EXPECT_NE(m_out.find("git config diff.korridon.command: set to 'korridon-map diff --' "
                             "(was '" +
                             theirs + "')\n"),
                  std::string::npos)
            << m_out.substr(0, 300);
        EXPECT_EQ(ReadWholeFile(m_repo + "/.git/config"), config);
    }
    // One longer than a pipe holds, while git says nothing on stderr: read as it comes.
    ASSERT_EQ(Git({"config", "diff.korridon.command", std::string(70000, 'x')}), 0);
    ASSERT_EQ(SetupGit(), 0) << m_err;
    EXPECT_EQ(ReadWholeFile(m_repo + "/.git/config"), config);
}

// Whatever refuses or fails, the .gitattributes and the config are as they were, and nothing is
// written outside them.
TEST_F(GitTest, SetupGitRefusesAndLeavesBothFilesAsTheyWere) {
    MakeRepo("plain", "sha1", "* text=auto\n", false);
    const std::string attributes = m_repo + "/.gitattributes";
    const std::string config = m_repo + "/.git/config";
    const std::string configBefore = ReadWholeFile(config);
    const std::string outside = m_folder.Path("outside.txt");
    ASSERT_TRUE(WriteWholeFile(outside, "* text=auto\n"));

    ASSERT_EQ(mkdir(m_folder.Path("no-repo").c_str(), 0755), 0);
    EXPECT_EQ(SetupGit({}, m_folder.Path("no-repo")), 2);
    EXPECT_NE(m_err.find("korridon-map: setup-git: not in a git work tree, nothing written"),
              std::string::npos)
        << m_err;
    // No git on PATH: the words of the failed start are git's own.
    {
        const std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
        ASSERT_EQ(setenv("PATH", m_folder.Path("no-repo").c_str(), 1), 0);
        const int status = SetupGit();
        ASSERT_EQ(setenv("PATH", path.c_str(), 1), 0);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(m_err,
                  "korridon-map: setup-git: not in a git work tree, nothing written "
                  "(git: No such file or directory)\n");
    }
    // Blanks, and the first bytes that make a line something other than a pattern.
    for (const char* pattern : {"has space", "#*.txt", "!*.txt", "\"*.txt\"", "[attr]levels"}) {
        EXPECT_EQ(SetupGit({pattern}), 2) << pattern;
        EXPECT_NE(m_err.find("is not one .gitattributes pattern"), std::string::npos) << m_err;
    }

    struct Case {
        const char* name;
        std::function<void()> make;
        const char* message;
    };
    const Case cases[] = {
        {"a link", [&] { ASSERT_EQ(symlink(outside.c_str(), attributes.c_str()), 0); },
         "refused, nothing written: a symbolic link"},
        {"a folder", [&] { ASSERT_EQ(mkdir(attributes.c_str(), 0755), 0); },
         "refused, nothing written: not a regular file"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(attributes.c_str(), 0600), 0); },
         "refused, nothing written: not a regular file"},
        // The config is written first, then put back when the attributes cannot be written:
        // the new keys removed, a value of another's set again.
        {"read-only",
         [&] {
             ASSERT_TRUE(WriteWholeFile(attributes, "* text=auto\n"));
             ASSERT_EQ(chmod(attributes.c_str(), 0444), 0);
             ASSERT_EQ(Git({"config", "diff.korridon.command", "true"}), 0);
         },
         "cannot write: Permission denied; the repository's config was put back as it was"},
        // git cannot lock the config: nothing is set, and the attributes are not written.
        {"config locked",
         [&] {
             ASSERT_TRUE(WriteWholeFile(attributes, "* text=auto\n"));
             ASSERT_TRUE(WriteWholeFile(config + ".lock", ""));
         },
         "git config merge.korridon.name failed: error: could not lock config file"},
        {"two values",
         [&] {
             ASSERT_TRUE(WriteWholeFile(attributes, "* text=auto\n"));
             ASSERT_TRUE(WriteWholeFile(config, configBefore + "[diff \"korridon\"]\n"
                                                               "\tcommand = a\n\tcommand = b\n"));
         },
         "diff.korridon.command has 2 values in the repository's config, nothing written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(attributes);
        c.make();
        const std::string configMade = ReadWholeFile(config);
        struct stat before {};
        ASSERT_EQ(lstat(attributes.c_str(), &before), 0);
        EXPECT_EQ(SetupGit(), 2);
        EXPECT_EQ(m_out, "");
        EXPECT_NE(m_err.find(c.message), std::string::npos) << m_err;
        EXPECT_EQ(ReadWholeFile(config), configMade);
        struct stat after {};
        ASSERT_EQ(lstat(attributes.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (S_ISREG(after.st_mode)) {
            EXPECT_EQ(ReadWholeFile(attributes), "* text=auto\n");
        }
        EXPECT_EQ(ReadWholeFile(outside), "* text=auto\n");
        std::filesystem::remove(config + ".lock");
        ASSERT_TRUE(WriteWholeFile(config, configBefore));
        chmod(attributes.c_str(), 0644);
    }
    // Set up at last, after the text=auto line, which the later line overrides.
    std::filesystem::remove(attributes);
    ASSERT_TRUE(WriteWholeFile(attributes, "* text=auto"));
    ASSERT_EQ(SetupGit(), 0) << m_err;
    EXPECT_EQ(ReadWholeFile(attributes), "* text=auto\n*.txt -text merge=korridon diff=korridon\n");
}

// git's line-end conversion: "* text=auto" in .gitattributes, and core.autocrlf=true where the
// commit was made (git on Windows). Either stores a level with LF alone, and a checkout then
// reads as its first row, with the diagnostic that names the cause; after setup-git a clone
// holds the level byte for byte, and edits to different cells of it merge cleanly.
TEST_F(GitTest, LevelsKeepTheirLineEndsOnlyWhenSetUp) {
    for (const bool bSetUp : {false, true}) {
        for (const bool bAutoCrlf : {false, true}) {
            const std::string name =
                std::string(bAutoCrlf ? "autocrlf" : "text-auto") + (bSetUp ? "-set-up" : "-plain");
            SCOPED_TRACE(name);
            MakeRepo(name, "sha1", bAutoCrlf ? "" : "* text=auto\n", bSetUp, bAutoCrlf);
            const std::string main = m_repo;
            Field edited = m_base;
            edited[6][2] = CELL_HASH;
            ASSERT_TRUE(WriteWholeFile(m_repo + "/level.txt", Written(edited)));
            std::vector<std::string> commit = {
                "-c", "core.autocrlf=true", "commit", "-q", "-a", "-m", "edit"};
            if (!bAutoCrlf) {
                commit.erase(commit.begin(), commit.begin() + 2);
            }
            ASSERT_EQ(Git(commit), 0) << m_err;
            const std::string clone = m_folder.Path(name + "-clone");
            ASSERT_EQ(Run({"git", "clone", "-q", m_repo, clone}), 0) << m_err;
            const std::string level = clone + "/level.txt";
            if (bSetUp) {
                EXPECT_EQ(ReadWholeFile(level), Written(edited));
            } else {
                EXPECT_EQ(ReadWholeFile(level), Written(edited, "\n"));
                EXPECT_EQ(Run({TOOL, "check", level}), 1);
                EXPECT_NE(m_out.find(level + ":1:27: warning: line end without CR: the row does "
                                             "not end here (likely git's line-end conversion"),
                          std::string::npos)
                    << m_out;
                continue;
            }
            // Two designers' edits to different cells, one committed where autocrlf is set.
            m_repo = clone;
            ASSERT_EQ(Git({"config", "user.name", "Level Designer"}), 0);
            ASSERT_EQ(Git({"config", "user.email", "designer@example.org"}), 0);
            ASSERT_EQ(SetupGit(), 0) << m_err;  // the config is not cloned
            Field ours = edited;
            ours[0][3] = CELL_BANG;
            Field theirs = edited;
            theirs[12][20] = CELL_C;
            ASSERT_EQ(Git({"checkout", "-q", "-b", "theirs"}), 0);
            ASSERT_TRUE(WriteWholeFile(level, Written(theirs)));
            commit.back() = "theirs";
            ASSERT_EQ(Git(commit), 0) << m_err;
            ASSERT_EQ(Git({"checkout", "-q", "main"}), 0);
            ASSERT_TRUE(WriteWholeFile(level, Written(ours)));
            commit.back() = "ours";
            ASSERT_EQ(Git(commit), 0) << m_err;
            ASSERT_EQ(Git({"merge", "-q", "--no-edit", "theirs"}), 0) << m_out << m_err;
            Field merged = ours;
            merged[12][20] = CELL_C;
            EXPECT_EQ(ReadWholeFile(level), Written(merged));
            m_repo = main;
        }
    }
}

}  // namespace
