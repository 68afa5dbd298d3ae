// korridon-map diff: which arguments pass for git's external-diff call, and the sides that are
// missing or unreadable.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "commands.h"
#include "tool_test_support.h"

namespace {

ToolRun Diff(const std::vector<std::string>& files) {
    DiffOptions options;
    options.files = files;
    return RunCaptured([&](std::FILE* out, std::FILE* err) { return RunDiff(options, out, err); });
}

class DiffGitArgsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(unsetenv("GIT_DIFF_PATH_TOTAL"), 0);
        m_one[1][2] = CELL_P;
        m_old = m_folder.Write("old.txt", WrittenBytes(Field{}));
        m_new = m_folder.Write("new.txt", WrittenBytes(m_one));
    }
    // git's seven arguments with the old side's object name and mode as given.
    std::vector<std::string> Seven(const std::string& hex, const std::string& mode) const {
        return {"a.txt", m_old, hex, mode, m_new, std::string(40, '0'), "100644"};
    }
    ScratchFolder m_folder;
    Field m_one{};
    std::string m_old;
    std::string m_new;
};

// SHA-1 and SHA-256 repositories name objects by 40 and 64 lower-case hex digits; file modes are
// six octal digits. Anything else is no call of git's, and a usage error.
TEST_F(DiffGitArgsTest, ObjectNamesAndModesAsGitWritesThem) {
    const std::string lines = "a.txt:2:3: '-' -> 'P'\na.txt: 1 cell changed\n";
    for (const auto& [hex, mode] : std::vector<std::pair<std::string, std::string>>{
             {std::string(40, 'f'), "100644"},
             {std::string(64, '9'), "100755"},
             {"0123456789abcdef0123456789abcdef01234567", "120000"},
         }) {
        const ToolRun run = Diff(Seven(hex, mode));
        EXPECT_EQ(run.status, 0) << hex << " " << mode << ": " << run.err;
        EXPECT_EQ(run.out, lines) << hex << " " << mode;
    }
    for (const auto& [hex, mode] : std::vector<std::pair<std::string, std::string>>{
             {std::string(39, 'a'), "100644"},
             {std::string(41, 'a'), "100644"},
             {std::string(63, 'a'), "100644"},
             {std::string(65, 'a'), "100644"},
             {std::string(40, 'g'), "100644"},
             {std::string(40, 'A'), "100644"},
             {std::string(40, 'a'), "10064"},
             {std::string(40, 'a'), "1006444"},
             {std::string(40, 'a'), "100648"},
             {std::string(40, 'a'), "10064x"},
         }) {
        const ToolRun run = Diff(Seven(hex, mode));
        EXPECT_EQ(run.status, 2) << hex << " " << mode;
        EXPECT_EQ(run.out, "") << hex << " " << mode;
        EXPECT_NE(run.err.find("got 7"), std::string::npos) << hex << " " << mode << run.err;
    }
    // The new side's mode is checked too.
    std::vector<std::string> args = Seven(std::string(40, 'a'), "100644");
    args[6] = "1006x4";
    EXPECT_EQ(Diff(args).status, 2);
}

// A file deleted in difftool's pair form is named by the side that still exists.
TEST_F(DiffGitArgsTest, DeletedFileIsNamedByItsOldSide) {
    const ToolRun run = Diff({m_new, "/dev/null"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, m_new + ":2:3: 'P' -> '-'\n" + m_new + ": 1 cell changed (deleted file)\n");
}

// One unreadable side is an error, not a comparison with the empty field.
TEST_F(DiffGitArgsTest, OneUnreadableSideIsAnError) {
    const std::string missing = m_folder.Path("missing.txt");
    for (const auto& files :
         std::vector<std::vector<std::string>>{{missing, m_new}, {m_new, missing}}) {
        const ToolRun run = Diff(files);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "korridon-map: " + missing + ": cannot read: No such file or directory\n");
    }
}

}  // namespace
