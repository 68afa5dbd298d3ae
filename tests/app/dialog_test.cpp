// The file dialog speaks the editor's language whatever the desktop's: sizes and dates as well as
// its labels, and every column wide enough for what it shows.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) {
        fields.push_back(field);
    }
    return fields;
}

bool HasAsciiLetter(const std::string& text) {
    for (const char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            return true;
        }
    }
    return false;
}

// Runs dialog_session on folder with the desktop's locale set by one variable, from a home and a
// current folder of its own; what it printed, and its wait status.
std::string RunDialogSession(const std::filesystem::path& root, const std::filesystem::path& folder,
                             const char* szLocaleVariable, const char* szLocale, int& status) {
    std::array<int, 2> fds{};
    if (pipe(fds.data()) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        for (const char* szName : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC",
                                   "LC_TIME", "LC_CTYPE", "LC_COLLATE", "LC_MONETARY"}) {
            unsetenv(szName);
        }
        setenv(szLocaleVariable, szLocale, 1);
        setenv("TZ", "UTC", 1);
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "home" / ".config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (dup2(fds[1], 1) < 0 || chdir((root / "start").c_str()) != 0) {
            _exit(126);
        }
        close(fds[0]);
        close(fds[1]);
        execl(KORRIDON_DIALOG_SESSION_PATH, "dialog_session", folder.c_str(), nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string output;
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    while ((n = read(fds[0], buffer.data(), buffer.size())) > 0) {
        output.append(buffer.data(), static_cast<size_t>(n));
    }
    close(fds[0]);
    waitpid(pid, &status, 0);
    return output;
}

// Under an English desktop and under C alike the size and date columns read as the labels do,
// and no column cuts its text short. Sizes: Qt's Russian texts, powers of 1024.
TEST(FileDialog, SpeaksRussianUnderAnyLocaleAndShowsEveryColumnWhole) {
    std::string pattern = ::testing::TempDir() + "korridon-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    const std::filesystem::path folder = root / "levels";
    for (const char* szSub : {"home", "runtime", "start", "levels"}) {
        std::filesystem::create_directories(root / szSub);
    }
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    // 25 December 2026, 09:05 UTC.
    const std::time_t when = 1798189500;
    std::filesystem::create_directory(folder / "maps");
    // The long name needs more room than the dialog has at first, and less than the screen's.
    const char* szLong = "boss-fight-of-the-second-world.txt";
    for (const auto& [name, nBytes] :
         {std::pair{"level.txt", 364}, std::pair{"big.txt", 1500}, std::pair{szLong, 364}}) {
        ASSERT_TRUE(WriteWholeFile((folder / name).string(), std::string(nBytes, '-')));
    }
    for (const char* szName : {"level.txt", "big.txt", szLong, "maps"}) {
        const std::array<timespec, 2> times{timespec{when, 0}, timespec{when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (folder / szName).c_str(), times.data(), 0), 0);
    }

    // A folder shows no size, and its type in words of Qt's other than the files' types.
    const std::map<std::string, std::string> expectedSize = {
        {"level.txt", "364 байты"}, {"big.txt", "1,46 кБ"}, {szLong, "364 байты"}, {"maps", ""}};
    for (const char* szLocale : {"en_US.UTF-8", "C"}) {
        SCOPED_TRACE(std::string("LANG=") + szLocale);
        int status = 0;
        const std::string output = RunDialogSession(root, folder, "LANG", szLocale, status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        std::stringstream lines(output);
        int nRows = 0, nColumns = 0;
        for (std::string line; std::getline(lines, line);) {
            SCOPED_TRACE(line);
            const std::vector<std::string> f = Split(line);
            ASSERT_FALSE(f.empty());
            if (f[0] == "row") {
                ASSERT_EQ(f.size(), 5u);  // name, size, type, date
                ASSERT_EQ(expectedSize.count(f[1]), 1u);
                EXPECT_EQ(f[2], expectedSize.at(f[1]));
                EXPECT_FALSE(HasAsciiLetter(f[3]));
                EXPECT_EQ(f[4], "25.12.2026 09:05");
                ++nRows;
            } else if (f[0] == "align") {
                ASSERT_EQ(f.size(), 3u);  // name, how the size column aligns
                EXPECT_EQ(f[2], "right");
            } else if (f[0] == "dialog") {
                ASSERT_EQ(f.size(), 5u);  // x and width as it opened, then once the folder is read
                EXPECT_GE(std::stoi(f[4]), std::stoi(f[2]));  // widened, never narrowed
                EXPECT_EQ(f[3], f[1]);  // and not moved: it still fits on the screen
            } else if (f[0] == "column") {
                ASSERT_EQ(f.size(), 4u);  // header, width needed, width given
                EXPECT_FALSE(HasAsciiLetter(f[1]));
                EXPECT_LE(std::stoi(f[2]), std::stoi(f[3]));
                ++nColumns;
            } else if (f[0] == "width") {
                ASSERT_EQ(f.size(), 3u);  // all columns, the view
                // Widened by what the columns lacked, no more: together they fill the view.
                EXPECT_EQ(f[1], f[2]);
            }
        }
        EXPECT_EQ(nRows, 4);
        EXPECT_EQ(nColumns, 4);
    }

    // Where every column fits, the dialog stays as it opened, where it opened.
    const std::filesystem::path few = root / "few";
    std::filesystem::create_directory(few);
    ASSERT_TRUE(WriteWholeFile((few / "a.txt").string(), "-"));
    int status = 0;
    const std::string output = RunDialogSession(root, few, "LANG", "C", status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    std::stringstream lines(output);
    bool bDialog = false;
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = Split(line);
        if (!f.empty() && f[0] == "dialog") {
            ASSERT_EQ(f.size(), 5u);
            EXPECT_EQ(f[3], f[1]) << line;
            EXPECT_EQ(f[4], f[2]) << line;
            bDialog = true;
        }
    }
    EXPECT_TRUE(bDialog) << output;
    std::filesystem::remove_all(root);
}

}  // namespace
