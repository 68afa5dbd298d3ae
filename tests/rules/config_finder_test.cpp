// Which korridon.toml a level takes: the nearest, each read once; the one named; and none from a
// folder that someone else owns or may write, also for an ordinary user under root's sticky folder.

#include "config_finder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ordinary_user.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view BUILT_IN[] = {"short-line"};

std::string RuleNamed(const std::string& name) {
    return "[[rule]]\nname = \"" + name + "\"\ntype = \"border\"\nkinds = \"#\"\nmessage = \"m\"\n";
}

class CTree {
  public:
    CTree() {
        std::string pattern = fs::temp_directory_path() / "korridon-rules-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            m_root = pattern;
        }
    }
    ~CTree() {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    CTree(const CTree&) = delete;
    CTree& operator=(const CTree&) = delete;

    std::string Path(const std::string& name) const { return m_root + "/" + name; }
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = Path(name);
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    const std::string& Root() const { return m_root; }

  private:
    std::string m_root;
};

struct Found {
    bool bOk = false;
    int32_t nConfig = -2;
    ConfigProblem problem;
    std::vector<std::string> notes;
};

Found FindFor(CConfigFinder& finder, const std::string& level) {
    Found found;
    found.bOk = finder.Find(level, found.nConfig, found.problem, found.notes);
    return found;
}

TEST(ConfigFinder, NearestWinsAndEachIsReadOnce) {
    CTree tree;
    tree.Write("korridon.toml", RuleNamed("outer"));
    tree.Write("sub/korridon.toml", RuleNamed("inner"));
    CConfigFinder finder(BUILT_IN, tree.Root());
    const Found deep = FindFor(finder, "sub/deep/x.txt");
    ASSERT_TRUE(deep.bOk) << deep.problem.error.message;
    ASSERT_GE(deep.nConfig, 0);
    EXPECT_EQ(finder.Config(deep.nConfig).rules.rules.at(0).name, "inner");
    EXPECT_EQ(finder.Config(deep.nConfig).shownPath, "sub/korridon.toml");
    EXPECT_EQ(finder.PathInConfig("sub/deep/x.txt", deep.nConfig), "deep/x.txt");
    const Found top = FindFor(finder, tree.Path("y.txt"));
    ASSERT_GE(top.nConfig, 0);
    EXPECT_EQ(finder.Config(top.nConfig).rules.rules.at(0).name, "outer");
    EXPECT_EQ(finder.PathInConfig("./other/../z.txt", top.nConfig), "z.txt");
    // Read once: a config changed or broken later is not read again for more levels below it.
    tree.Write("korridon.toml", "broken = [");
    tree.Write("sub/korridon.toml", "broken = [");
    for (const char* level : {"other/w.txt", "y2.txt", "sub/deep/x2.txt", "sub/v.txt"}) {
        const Found again = FindFor(finder, level);
        EXPECT_TRUE(again.bOk) << level;
        EXPECT_TRUE(again.nConfig == top.nConfig || again.nConfig == deep.nConfig) << level;
        EXPECT_TRUE(again.notes.empty());
    }
}

TEST(ConfigFinder, ConfigThatCannotBeUsed) {
    CTree tree;
    tree.Write("a/korridon.toml", RuleNamed("short-line"));
    ASSERT_EQ(mkfifo(tree.Path("b/korridon.toml").c_str(), 0600) == 0 ||
                  (fs::create_directories(tree.Path("b")) &&
                   mkfifo(tree.Path("b/korridon.toml").c_str(), 0600) == 0),
              true);
    tree.Write("c/korridon.toml", RuleNamed("ok"));
    CConfigFinder finder(BUILT_IN, tree.Root());
    const Found bad = FindFor(finder, "a/x.txt");
    EXPECT_FALSE(bad.bOk);
    EXPECT_EQ(bad.problem.shownPath, "a/korridon.toml");
    EXPECT_EQ(bad.problem.error.nLine, 2);
    EXPECT_NE(bad.problem.error.message.find("built-in"), std::string::npos);
    // A FIFO is refused without waiting for a writer.
    const Found fifo = FindFor(finder, "b/x.txt");
    EXPECT_FALSE(fifo.bOk);
    EXPECT_EQ(fifo.problem.error.message, "not a regular file");

    CConfigFinder only(BUILT_IN, tree.Root());
    ConfigProblem problem;
    ASSERT_TRUE(only.UseOnly(tree.Path("c/korridon.toml"), problem)) << problem.error.message;
    const Found any = FindFor(only, "a/x.txt");
    EXPECT_EQ(any.nConfig, 0);
    EXPECT_EQ(only.PathInConfig("a/x.txt", 0), "../a/x.txt");
    EXPECT_FALSE(CConfigFinder(BUILT_IN, tree.Root()).UseOnly(tree.Path("gone.toml"), problem));
    EXPECT_EQ(problem.error.message, "cannot read: No such file or directory");
    // A regular file whose reading fails (the process memory at address 0): the error is told.
    EXPECT_FALSE(CConfigFinder(BUILT_IN, tree.Root()).UseOnly("/proc/self/mem", problem));
    EXPECT_EQ(problem.error.message, "cannot read: Input/output error");
}

TEST(ConfigFinder, NotTakenFromAFolderOthersMayWrite) {
    CTree tree;
    tree.Write("korridon.toml", RuleNamed("outer"));
    tree.Write("shared/korridon.toml", RuleNamed("planted"));
    ASSERT_EQ(chmod(tree.Path("shared").c_str(), 01777), 0);
    CConfigFinder finder(BUILT_IN, tree.Root());
    const Found found = FindFor(finder, "shared/mine/x.txt");
    EXPECT_TRUE(found.bOk);
    // Not taken, and the config above does not stand in for it.
    EXPECT_EQ(found.nConfig, -1);
    ASSERT_EQ(found.notes.size(), 1U);
    EXPECT_EQ(found.notes[0],
              "shared/korridon.toml not taken: its folder belongs to another "
              "user or others may write to it");
    // Said once however many levels are below it.
    EXPECT_TRUE(FindFor(finder, "shared/y.txt").notes.empty());
    // One that cannot even be opened is not taken either, rather than stopping the run.
    tree.Write("open/korridon.toml", RuleNamed("planted"));
    ASSERT_EQ(chmod(tree.Path("open/korridon.toml").c_str(), 0), 0);
    ASSERT_EQ(chmod(tree.Path("open").c_str(), 0777), 0);
    const Found unreadable = FindFor(finder, "open/x.txt");
    EXPECT_TRUE(unreadable.bOk);
    EXPECT_EQ(unreadable.nConfig, -1);
    EXPECT_EQ(unreadable.notes.size(), 1U);
}

// The case of a shared machine: root's sticky folder that everyone may write, and in it a
// folder of an ordinary user, who checks a level there. Whatever lies in the sticky folder is
// another user's doing.
TEST(ConfigFinder, OrdinaryUserUnderRootsStickyFolder) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to make the files of another user";
    }
    CTree tree;
    ASSERT_TRUE(OpenToEveryone(tree.Root(), false));
    const std::string sticky = tree.Path("tmp");
    ASSERT_EQ(mkdir(sticky.c_str(), 0700), 0);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    tree.Write("tmp/korridon.toml", RuleNamed("planted"));
    const std::string mine = tree.Path("tmp/mine");
    ASSERT_EQ(mkdir(mine.c_str(), 0755), 0);
    ASSERT_EQ(chown(mine.c_str(), ORDINARY_UID, ORDINARY_GID), 0);
    // Not for root either: everyone may write the folder.
    CConfigFinder asRoot(BUILT_IN, tree.Root());
    EXPECT_EQ(FindFor(asRoot, "tmp/mine/x.txt").nConfig, -1);

    const OrdinaryRun run = AsOrdinaryUser([&mine] {
        CConfigFinder finder(BUILT_IN, mine);
        std::string text;
        for (const char* level : {"x.txt", "../y.txt"}) {
            const Found found = FindFor(finder, level);
            text += std::to_string(found.bOk) + " " + std::to_string(found.nConfig) + " " +
                    std::to_string(found.notes.size()) +
                    (found.notes.empty() ? "" : " " + found.notes[0]) + "\n";
        }
        // A config of the user's own in their folder is theirs to take.
        std::ofstream(mine + "/korridon.toml") << RuleNamed("own");
        CConfigFinder again(BUILT_IN, mine);
        text += std::to_string(FindFor(again, "x.txt").nConfig) + "\n";
        return text;
    });
    if (run.bCannotDrop) {
        GTEST_SKIP() << "cannot become the ordinary user";
    }
    ASSERT_TRUE(run.bRan);
    EXPECT_EQ(run.text,
              "1 -1 1 ../korridon.toml not taken: its folder belongs to another user or others "
              "may write to it\n"
              "1 -1 0\n"
              "0\n");
}

}  // namespace
