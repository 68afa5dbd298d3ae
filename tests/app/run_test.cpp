// The program as a whole: its exit status after the window closes, and its one-line refusal
// without a display.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "app_fixtures.h"
#include "qt_fixtures.h"
#include "qt_platform.h"
#include "qt_run.h"

namespace {

CQtWindow* EditorWindow() {
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        if (auto* pWindow = dynamic_cast<CQtWindow*>(pWidget); pWindow && pWindow->isVisible()) {
            return pWindow;
        }
    }
    return nullptr;
}

TEST(RunEditor, EndsWithStatusZeroWhenTheWindowCloses) {
    QApplication& app = QtApp();
    TempCurrentDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        const char* szHow;
        std::function<void(CQtWindow&)> close;
    };
    const Case cases[] = {
        {"from the frame", [](CQtWindow& w) { w.close(); }},
        {"through Выход answered Yes",
         [](CQtWindow& w) {
             OnNextModal([](QWidget* pModal) {
                 if (auto* pBox = qobject_cast<QMessageBox*>(pModal)) {
                     pBox->button(QMessageBox::Yes)->click();
                 }
             });
             w.menuBar()->actions().first()->menu()->actions().last()->trigger();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szHow);
        bool bFound = false;
        QTimer::singleShot(50, [&] {
            if (CQtWindow* pWindow = EditorWindow()) {
                bFound = true;
                c.close(*pWindow);
            }
        });
        // A stuck loop ends the test instead of hanging it.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(5000);
        EXPECT_EQ(RunEditor(app), 0);
        EXPECT_TRUE(bFound);
    }
    QLocale::setDefault(QLocale::c());
}

// No display named, or one named that cannot be reached: either way one line and a failure,
// never Qt's abort.
TEST(RunEditor, WithoutADisplaySaysSoInOneLineAndFails) {
    const struct {
        const char* environment;
        const char* said;
    } cases[] = {
        {"-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", "no display"},
        {"-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=/nonexistent/socket:0",
         "cannot open the display"},
    };
    for (const auto& c : cases) {
        const std::string command = std::string("env ") + c.environment + " '" +
                                    std::string(KORRIDON_EDITOR_PATH) + "' 2>&1";
        std::FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        std::array<char, 256> buffer{};
        size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
            output.append(buffer.data(), n);
        }
        const int status = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status)) << c.environment;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.environment;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
    }
}

// Past a file-size limit a save must fail like one on a full disk, not kill the editor with
// the unsaved level; SaveMapFile's own tests show that failure once SIGXFSZ is ignored, and
// this that the program ignores it from its first moment.
TEST(RunEditor, IgnoresTheFileSizeLimitSignal) {
    TempCurrentDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string home = (dir.Path() / "home").string();
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        signal(SIGXFSZ, SIG_DFL);
        execl(KORRIDON_EDITOR_PATH, "korridon-editor", nullptr);
        _exit(127);
    }
    const unsigned long long bit = 1ULL << (SIGXFSZ - 1);
    unsigned long long ignored = 0;
    for (int i = 0; i < 500 && (ignored & bit) == 0; ++i) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigIgn:", 0) == 0) {
                ignored = std::stoull(line.substr(7), nullptr, 16);
            }
        }
        usleep(10000);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_NE(ignored & bit, 0u) << "SigIgn " << std::hex << ignored;
}

}  // namespace
