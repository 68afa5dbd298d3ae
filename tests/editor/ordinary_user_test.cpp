// The menu commands as an ordinary user meets them: files and folders the user may not read or
// write. Root may do all of it, so these run as the ordinary user also when the tests run as root.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "editor.h"
#include "editor_texts.h"
#include "ordinary_user.h"
#include "scripted_services.h"
#include "test_support.h"

namespace {

constexpr const char* OLD_MAP = "P\r\n";

class OrdinaryUserMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "user_menu_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        if (!OpenToEveryone(m_dir, true)) {
            GTEST_SKIP() << "the ordinary user cannot reach " << m_dir;
        }
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // Runs the command on the chosen path as the ordinary user; what the editor did, as text.
    OrdinaryRun Command(void (CEditor::*command)(), const std::string& path) const {
        return AsOrdinaryUser([&] {
            ScriptedServices services;
            CEditor editor(services);
            editor.m_field[2][3] = CELL_BANG;
            const Field before = editor.m_field;
            services.m_dialogAnswers.push_back({IDOK, path});
            (editor.*command)();
            std::string text;
            for (const RecordedMessage& message : services.m_messages) {
                text += message.text + "|" + message.caption + "\n";
            }
            text += editor.m_field == before ? "field kept" : "field changed";
            return text + (services.m_nInvalidates == 0 ? ", no repaint" : ", repaint");
        });
    }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    std::string m_dir;
};

#define SKIP_IF_CANNOT_DROP(run)                                                     \
    if ((run).bCannotDrop) {                                                         \
        GTEST_SKIP() << "cannot run as uid " << ORDINARY_UID << " here (setresuid)"; \
    }

// A map the user may not read: as root the same file opens.
TEST_F(OrdinaryUserMenu, OpenOfAnUnreadableMapSaysCannotOpen) {
    const std::string path = Path("secret.txt");
    ASSERT_TRUE(WriteWholeFile(path, OLD_MAP));
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(path.c_str(), 0200), 0);  // unreadable for its own owner, too
    }
    const OrdinaryRun run = Command(&CEditor::OnOpenMap, path);
    SKIP_IF_CANNOT_DROP(run);
    ASSERT_TRUE(run.bRan);
    EXPECT_EQ(run.text, std::string(TEXT_CANNOT_OPEN) + "|Ошибка\nfield kept, no repaint");
}

// A file with write bits that are not the user's, and a folder the user may not write: the save
// says so and nothing changes. Root would replace the first and create in the second.
TEST_F(OrdinaryUserMenu, SaveWhereTheUserMayNotWriteSaysCannotWrite) {
    const std::string theirs = Path("theirs.txt");
    ASSERT_TRUE(WriteWholeFile(theirs, OLD_MAP));
    ASSERT_EQ(chmod(theirs.c_str(), geteuid() == 0 ? 0644 : 0444), 0);
    const std::string folder = Path("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    }
    for (const std::string& path : {theirs, folder + "/new.txt"}) {
        const OrdinaryRun run = Command(&CEditor::OnSaveMap, path);
        SKIP_IF_CANNOT_DROP(run);
        ASSERT_TRUE(run.bRan);
        EXPECT_EQ(run.text, std::string(TEXT_CANNOT_WRITE) + "|Ошибка\nfield kept, no repaint")
            << path;
    }
    EXPECT_EQ(ReadWholeFile(theirs), OLD_MAP);
    EXPECT_NE(access((folder + "/new.txt").c_str(), F_OK), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

}  // namespace
