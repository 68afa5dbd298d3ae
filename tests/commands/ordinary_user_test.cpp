// korridon-map as an ordinary user meets it: inputs the user may not read, an output the user may
// not write. Root may do all of it, so these run as the ordinary user also when the tests run as
// root.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ordinary_user.h"
#include "png_test_support.h"
#include "tool_test_support.h"

namespace {

class OrdinaryUserTool : public testing::Test {
  protected:
    void SetUp() override {
        if (!OpenToEveryone(m_folder.Root(), true)) {
            GTEST_SKIP() << "the ordinary user cannot reach " << m_folder.Root();
        }
        m_map = m_folder.Write("level.txt", WrittenBytes(SampleField()));
        m_sheet = m_folder.Write("sheet.bmp", SpriteSheetBmp());
    }

    // The tool run as the ordinary user: its status, standard output and standard error.
    static OrdinaryRun Tool(const std::vector<std::string>& args) {
        return AsOrdinaryUser([&] {
            const ToolRun run = RunTool(args);
            return std::to_string(run.status) + "\n" + run.out + "|" + run.err;
        });
    }

    // A file of the test's that the ordinary user may not read.
    std::string Unreadable(const std::string& name, const Bytes& bytes) const {
        const std::string path = m_folder.Write(name, bytes);
        EXPECT_EQ(chmod(path.c_str(), geteuid() == 0 ? 0600 : 0200), 0);
        return path;
    }

    ScratchFolder m_folder;
    std::string m_map;
    std::string m_sheet;
};

#define SKIP_IF_CANNOT_DROP(run)                                                     \
    if ((run).bCannotDrop) {                                                         \
        GTEST_SKIP() << "cannot run as uid " << ORDINARY_UID << " here (setresuid)"; \
    }

TEST_F(OrdinaryUserTool, InputsTheUserMayNotReadAreNamedWithTheReason) {
    const std::string map = Unreadable("secret.txt", WrittenBytes(SampleField()));
    const std::string sheet = Unreadable("secret.bmp", SpriteSheetBmp());
    const std::string denied = ": cannot read: Permission denied\n";
    struct Case {
        std::vector<std::string> args;
        std::string status;
        std::string err;
    };
    for (const Case& c : std::vector<Case>{
             {{"check", "--quiet", map, m_map}, "2", "korridon-map: " + map + denied},
             {{"sheet", "check", sheet}, "2", "korridon-map: " + sheet + denied},
             {{"render", "--sprites", sheet, "-o", m_folder.Path("out.png"), m_map},
              "2",
              "korridon-map: " + sheet + ": cannot load the sprite sheet\n"},
         }) {
        const OrdinaryRun run = Tool(c.args);
        SKIP_IF_CANNOT_DROP(run);
        ASSERT_TRUE(run.bRan) << c.args[0];
        EXPECT_EQ(run.text.substr(0, run.text.find('\n')), c.status) << c.args[0];
        EXPECT_EQ(run.text.substr(run.text.find('|') + 1), c.err) << c.args[0];
    }
    EXPECT_NE(access(m_folder.Path("out.png").c_str(), F_OK), 0);
}

// A picture the user made read-only stays as it is; root would replace it.
TEST_F(OrdinaryUserTool, AReadOnlyOutputIsNotReplaced) {
    const std::string png = m_folder.Write("kept.png", B("old picture"));
    if (geteuid() == 0) {
        ASSERT_EQ(chown(png.c_str(), ORDINARY_UID, ORDINARY_GID), 0);
    }
    ASSERT_EQ(chmod(png.c_str(), 0444), 0);
    const OrdinaryRun run = Tool({"render", "--sprites", m_sheet, "-o", png, m_map});
    SKIP_IF_CANNOT_DROP(run);
    ASSERT_TRUE(run.bRan);
    EXPECT_EQ(run.text.substr(0, 2), "2\n") << run.text;
    EXPECT_NE(run.text.find("Permission denied"), std::string::npos) << run.text;
    EXPECT_EQ(ScratchFolder::Read(png), B("old picture"));
}

}  // namespace
