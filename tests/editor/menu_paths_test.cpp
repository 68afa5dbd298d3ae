// What the dialogs and questions hand back, at the edges: results other than OK and Cancel, a
// path of exactly the buffer's size, a path with a NUL in it, answers other than Yes and No.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "editor.h"
#include "editor_texts.h"
#include "scripted_services.h"
#include "test_support.h"

namespace {

class MenuPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "menu_paths_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        m_editor.m_field[4][4] = CELL_DOLLAR;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::string m_dir;
    ScriptedServices m_services;
    CEditor m_editor{m_services};
};

// Only OK is a choice: a dialog that failed or was closed otherwise does nothing, like Cancel.
TEST_F(MenuPaths, OnlyOkIsAChoice) {
    const Field before = m_editor.m_field;
    for (const int32_t result : {0, -1, IDNO}) {
        m_services.m_dialogAnswers.push_back({result, m_dir + "/level.txt"});
        m_editor.OnSaveMap();
        m_services.m_dialogAnswers.push_back({result, m_dir + "/level.txt"});
        m_editor.OnOpenMap();
    }
    EXPECT_TRUE(m_services.m_messages.empty());
    EXPECT_EQ(m_services.m_nInvalidates, 0);
    EXPECT_EQ(m_editor.m_field, before);
    EXPECT_STREQ(m_editor.m_szPath, "");
    EXPECT_NE(access((m_dir + "/level.txt").c_str(), F_OK), 0);
}

// A path fits when it and its terminating NUL do; a NUL inside would cut it to another file's
// name. Both are refused whole, before any file is touched.
TEST_F(MenuPaths, PathsThatDoNotFitWholeAreRefused) {
    const std::string level = m_dir + "/level.txt";
    ASSERT_TRUE(WriteWholeFile(level, "old"));
    const std::string exact = "/" + std::string(PATH_CAPACITY - 1, 'x');
    for (const std::string& path : {exact, level + std::string(1, '\0') + "more"}) {
        ScriptedServices services;
        CEditor editor(services);
        services.m_dialogAnswers.push_back({IDOK, path});
        editor.OnSaveMap();
        services.m_dialogAnswers.push_back({IDOK, path});
        editor.OnOpenMap();
        ASSERT_EQ(services.m_messages.size(), 2u) << path.size();
        EXPECT_EQ(services.m_messages[0].text, TEXT_CANNOT_WRITE);
        EXPECT_EQ(services.m_messages[1].text, TEXT_CANNOT_OPEN);
        EXPECT_STREQ(editor.m_szPath, "") << path.size();
        EXPECT_EQ(services.m_nInvalidates, 0);
    }
    EXPECT_EQ(ReadWholeFile(level), "old");
}

// The questions act on Yes alone: any other answer, a box closed without one too, changes nothing.
TEST_F(MenuPaths, OnlyYesClearsOrLeaves) {
    const Field before = m_editor.m_field;
    for (const int32_t answer : {IDNO, IDCANCEL, IDOK, 0}) {
        m_services.m_messageAnswers.push_back(answer);
        m_editor.OnClearField();
        m_services.m_messageAnswers.push_back(answer);
        m_editor.OnExit();
    }
    EXPECT_EQ(m_editor.m_field, before);
    EXPECT_EQ(m_services.m_nInvalidates, 0);
    EXPECT_EQ(m_services.m_nDestroys, 0);
}

}  // namespace
