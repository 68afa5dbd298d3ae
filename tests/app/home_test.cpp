// The editor writes only the map files the user saves: a run that uses both file dialogs leaves
// the home folder as it was, but for the one file Qt's dialog writes on its own.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "test_support.h"

namespace {

std::set<std::string> Tree(const std::filesystem::path& root) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        names.insert(std::filesystem::relative(it->path(), root, ec).string());
    }
    return names;
}

TEST(EditorHome, ARunThatUsesBothDialogsLeavesHomeAsItWas) {
    std::string root = ::testing::TempDir() + "editor_home_XXXXXX";
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    const std::filesystem::path home = std::filesystem::path(root) / "home";
    const std::filesystem::path work = std::filesystem::path(root) / "work";
    std::filesystem::create_directories(home);
    const std::filesystem::path runtime = std::filesystem::path(root) / "runtime";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::string level = "P";
    for (int i = 0; i < 13; ++i) {
        level += std::string(i == 0 ? 25 : 26, '-') + "\r\n";
    }
    ASSERT_TRUE(WriteWholeFile((work / "level.txt").string(), level));

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        unsetenv("XDG_CACHE_HOME");
        unsetenv("XDG_DATA_HOME");
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(KORRIDON_HOME_SESSION_PATH, "home_session", work.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // Qt 6.4's widget file dialog saves its history and last folder to QtProject.conf when it
    // is destroyed, with no option to keep it from doing so (README, "The editor").
    std::set<std::string> written = Tree(home);
    written.erase(".config/QtProject.conf");
    written.erase(".config");
    EXPECT_EQ(written, std::set<std::string>{});
    EXPECT_EQ(Tree(work), (std::set<std::string>{"level.txt", "saved.txt"}));
    std::filesystem::remove_all(root);
}

}  // namespace
