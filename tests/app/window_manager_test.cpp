// The real editor on an X server (Xvfb) under real window managers, as a person sees it: where
// the frame lands, whether its title bar is on the screen, and what the close button does when it
// is clicked where the window manager draws it. Everything is read from the X server itself.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr const char* kTitle = "Редактор карт Korridon";
constexpr auto kPatience = std::chrono::seconds(20);

// Calls ready every 20 ms until it holds or the patience runs out; whether it held.
bool PollUntil(const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A temporary folder with a home, the XDG folders and a log for the programs the test starts.
struct Sandbox {
    std::filesystem::path root;
    Sandbox() {
        std::string pattern = ::testing::TempDir() + "korridon-wm-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            root = pattern;
            for (const char* szSub : {"home", "config", "cache", "data", "runtime", "work"}) {
                std::filesystem::create_directories(root / szSub);
            }
            std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
        }
    }
    ~Sandbox() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    std::filesystem::path Log() const { return root / "log"; }
    // What the programs said, for a failure's message.
    std::string Said() const {
        std::ifstream in(Log());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// A program the test started; stopped and reaped when the object goes, unless it ended before.
class Child {
  public:
    Child() = default;
    // Starts argv with the environment's changes (an empty value unsets the name), standard
    // output and error appended to log, in folder; keepFd stays open in the child.
    Child(const std::vector<std::string>& argv,
          const std::vector<std::pair<std::string, std::string>>& env,
          const std::filesystem::path& log, const std::filesystem::path& folder, int keepFd = -1) {
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            for (const auto& [name, value] : env) {
                if (value.empty()) {
                    unsetenv(name.c_str());
                } else {
                    setenv(name.c_str(), value.c_str(), 1);
                }
            }
            const int nLog = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            const int nNull = open("/dev/null", O_RDONLY);
            if (nLog < 0 || nNull < 0 || dup2(nNull, 0) < 0 || dup2(nLog, 1) < 0 ||
                dup2(nLog, 2) < 0 || chdir(folder.c_str()) != 0) {
                _exit(126);
            }
            for (int fd = 3; fd < 256; ++fd) {
                if (fd != keepFd) {
                    close(fd);
                }
            }
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Child() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            if (!Wait()) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &m_status, 0);
            }
        }
    }
    Child(Child&& other) noexcept : m_pid(std::exchange(other.m_pid, -1)) {}
    Child& operator=(Child&& other) noexcept {
        std::swap(m_pid, other.m_pid);
        return *this;
    }

    bool Started() const { return m_pid > 0; }
    // Whether the program ended within the patience; its wait status is then Status().
    bool Wait() {
        if (m_pid <= 0) {
            return true;
        }
        const bool bEnded =
            PollUntil([this] { return waitpid(m_pid, &m_status, WNOHANG) == m_pid; });
        if (bEnded) {
            m_pid = -1;
        }
        return bEnded;
    }
    int Status() const { return m_status; }

  private:
    pid_t m_pid = -1;
    int m_status = 0;
};

// What a command prints on standard output; the commands are ours, their arguments numbers.
std::string Output(const std::string& command) {
    std::string output;
    if (std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        std::array<char, 4096> buffer{};
        size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
            output.append(buffer.data(), n);
        }
        pclose(pipe);
    }
    return output;
}

// The text after "label" up to the end of its line in xwininfo's report.
std::string Field(const std::string& report, const std::string& label) {
    const size_t at = report.find(label);
    if (at == std::string::npos) {
        return {};
    }
    const size_t start = report.find_first_not_of(' ', at + label.size());
    if (start == std::string::npos) {
        return {};
    }
    const size_t end = report.find('\n', start);
    return report.substr(start, end == std::string::npos ? end : end - start);
}

// A window id as xwininfo writes it before the window's name.
std::string FirstWord(const std::string& text) {
    return text.substr(0, text.find(' '));
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// One window of an xwininfo tree: its id, its name and where it is on the screen.
struct TreeWindow {
    std::string id;
    std::string name;
    Rect onScreen;
};

// An X server of the test's own, on a free display number it chose itself, reached by its
// abstract socket alone: a file in /tmp/.X11-unix can be removed by another X server on the
// machine as it shuts down (a second test run, another user's), and the editor would then find
// no display.
class XServer {
  public:
    explicit XServer(const Sandbox& sandbox) {
        std::array<int, 2> fds{};
        if (pipe(fds.data()) != 0) {
            return;
        }
        m_server =
            Child({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                   "-nolisten", "tcp", "-nolisten", "unix", "-noreset"},
                  {}, sandbox.Log(), sandbox.root, fds[1]);
        close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        std::array<char, 16> buffer{};
        while (number.find('\n') == std::string::npos &&
               poll(&wait, 1, static_cast<int>(kPatience.count() * 1000)) > 0) {
            const ssize_t n = read(fds[0], buffer.data(), buffer.size());
            if (n <= 0) {
                break;
            }
            number.append(buffer.data(), static_cast<size_t>(n));
        }
        close(fds[0]);
        if (const size_t end = number.find('\n'); end != std::string::npos && end > 0) {
            m_display = std::string(":").append(number, 0, end);
        }
        // The number comes once the server listens; a client is let in only a little later on a
        // loaded machine, and a window manager that finds no display gives up at once. So a
        // client asks first; -noreset keeps the server from starting over when that one leaves,
        // which would refuse whoever connects meanwhile.
        if (!m_display.empty() && !PollUntil([this] {
                return Ask("xdpyinfo").find("name of display:") != std::string::npos;
            })) {
            m_display.clear();
        }
    }

    bool Ok() const { return !m_display.empty(); }
    const std::string& Display() const { return m_display; }

    // An X client of the test's, run on this server.
    std::string Ask(const std::string& command) const {
        return Output("DISPLAY=" + m_display + " " + command);
    }
    std::string Info(const std::string& id, const char* szOptions = "") const {
        return Ask(std::string("xwininfo ") + szOptions + " -id " + id);
    }
    // Whether a window manager has announced itself on the root window.
    bool HasWindowManager() const {
        return Ask("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
    }
    Rect Geometry(const std::string& id) const {
        const std::string info = Info(id);
        return {std::atoi(Field(info, "Absolute upper-left X:").c_str()),
                std::atoi(Field(info, "Absolute upper-left Y:").c_str()),
                std::atoi(Field(info, "Width:").c_str()),
                std::atoi(Field(info, "Height:").c_str())};
    }
    bool Viewable(const std::string& id) const {
        return Field(Info(id), "Map State:") == "IsViewable";
    }
    // The window's ancestor that is a child of the root: the window manager's frame, or the
    // window itself without one.
    std::string TopAncestor(const std::string& id) const {
        std::string current = id;
        for (int depth = 0; depth < 16; ++depth) {
            const std::string info = Info(current, "-children");
            const std::string root = FirstWord(Field(info, "Root window id:"));
            const std::string parent = FirstWord(Field(info, "Parent window id:"));
            if (parent.empty() || parent == root) {
                return current;
            }
            current = parent;
        }
        return {};
    }
    // Every window below id, as xwininfo's tree lists them.
    std::vector<TreeWindow> Descendants(const std::string& id) const {
        static const std::regex line(
            R"(^\s+(0x[0-9a-f]+) ("[^"]*"|\(has no name\)).*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$)");
        std::vector<TreeWindow> windows;
        const std::string tree = Info(id, "-tree");
        size_t start = 0;
        while (start < tree.size()) {
            const size_t end = std::min(tree.find('\n', start), tree.size());
            std::smatch m;
            const std::string text = tree.substr(start, end - start);
            if (std::regex_match(text, m, line)) {
                windows.push_back(
                    {m[1],
                     m[2],
                     {std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[3]), std::stoi(m[4])}});
            }
            start = end + 1;
        }
        return windows;
    }

  private:
    Child m_server;
    std::string m_display;
};

// Where a window manager draws the close button of the frame, on the screen.
using CloseButtonFinder = std::function<std::optional<Rect>(
    const XServer&, const std::string& frame, const Rect& client)>;

// IceWM names the windows of its title bar's buttons.
std::optional<Rect> NamedClose(const XServer& x, const std::string& frame, const Rect&) {
    for (const TreeWindow& w : x.Descendants(frame)) {
        if (w.name == "\"Close\"" && x.Viewable(w.id)) {
            return w.onScreen;
        }
    }
    return std::nullopt;
}

// Openbox's buttons are small square windows of the title bar, in the order of its default
// layout (NLIMC): the close button is the one furthest right.
std::optional<Rect> RightmostButton(const XServer& x, const std::string& frame,
                                    const Rect& client) {
    std::vector<TreeWindow> buttons;
    for (const TreeWindow& w : x.Descendants(frame)) {
        const Rect& r = w.onScreen;
        if (r.width == r.height && r.width >= 6 && r.width <= 40 && r.y + r.height <= client.y) {
            buttons.push_back(w);
        }
    }
    std::sort(buttons.begin(), buttons.end(), [](const TreeWindow& a, const TreeWindow& b) {
        return a.onScreen.x + a.onScreen.width > b.onScreen.x + b.onScreen.width;
    });
    for (const TreeWindow& w : buttons) {
        if (x.Viewable(w.id)) {
            return w.onScreen;
        }
    }
    return std::nullopt;
}

struct Session {
    const char* szManager;  // null: no window manager
    int nScale;             // QT_SCALE_FACTOR
    CloseButtonFinder findClose;
};

std::string Describe(const Rect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at (" +
           std::to_string(r.x) + ", " + std::to_string(r.y) + ")";
}

// Under a reparenting window manager the frame's corner is the screen's and the close button,
// clicked where the window manager draws it, ends the editor with status 0; without one the
// window itself is at the corner. The client keeps its fixed width at every scale.
TEST(EditorUnderAWindowManager, FrameAtTheScreensCornerAndTheCloseButtonEndsTheEditor) {
    const Session sessions[] = {
        {"openbox", 1, RightmostButton},
        {"openbox", 2, RightmostButton},
        {"icewm", 1, NamedClose},
        {nullptr, 1, nullptr},
    };
    for (const Session& s : sessions) {
        SCOPED_TRACE(std::string(s.szManager != nullptr ? s.szManager : "no window manager") +
                     ", scale " + std::to_string(s.nScale));
        Sandbox sandbox;
        ASSERT_FALSE(sandbox.root.empty());
        XServer x(sandbox);
        ASSERT_TRUE(x.Ok()) << sandbox.Said();
        const std::string home = (sandbox.root / "home").string();
        // In a sanitizer build the editor's exit status would also count what the system's
        // libraries keep to the end: D-Bus, which Qt's X11 platform opens, and fontconfig.
        const std::filesystem::path leaks = sandbox.root / "lsan.supp";
        std::ofstream(leaks) << "leak:libdbus-1.so\nleak:libfontconfig.so\n";
        const std::vector<std::pair<std::string, std::string>> env = {
            {"DISPLAY", x.Display()},
            {"HOME", home},
            {"XDG_CONFIG_HOME", (sandbox.root / "config").string()},
            {"XDG_CACHE_HOME", (sandbox.root / "cache").string()},
            {"XDG_DATA_HOME", (sandbox.root / "data").string()},
            {"XDG_RUNTIME_DIR", (sandbox.root / "runtime").string()},
            {"WAYLAND_DISPLAY", ""},
            {"DBUS_SESSION_BUS_ADDRESS", ""},
            {"QT_QPA_PLATFORM", "xcb"},
            {"QT_SCALE_FACTOR", std::to_string(s.nScale)},
            {"LSAN_OPTIONS", "suppressions=" + leaks.string()},
        };
        Child manager;
        if (s.szManager != nullptr) {
            manager = Child({s.szManager}, env, sandbox.Log(), sandbox.root);
            ASSERT_TRUE(manager.Started());
            ASSERT_TRUE(PollUntil([&] { return x.HasWindowManager(); })) << sandbox.Said();
        }
        Child editor({KORRIDON_EDITOR_PATH}, env, sandbox.Log(), sandbox.root / "work");
        ASSERT_TRUE(editor.Started());

        // The window is ready once it is mapped and, under a window manager, in its frame.
        std::string client, frame;
        const bool bShown = PollUntil([&] {
            client = FirstWord(Field(x.Ask(std::string("xwininfo -name '") + kTitle + "'"),
                                     "xwininfo: Window id:"));
            if (client.empty() || !x.Viewable(client)) {
                return false;
            }
            frame = x.TopAncestor(client);
            return !frame.empty() && (s.szManager == nullptr || frame != client);
        });
        ASSERT_TRUE(bShown) << sandbox.Said();
        const Rect clientRect = x.Geometry(client);
        const Rect frameRect = x.Geometry(frame);
        SCOPED_TRACE("client " + Describe(clientRect) + ", frame " + Describe(frameRect));
        EXPECT_EQ(clientRect.width, 436 * s.nScale);
        EXPECT_GT(clientRect.height, 236 * s.nScale);  // the menu bar above the client area
        EXPECT_EQ(frameRect.x, 0);
        EXPECT_EQ(frameRect.y, 0);
        EXPECT_LE(frameRect.x + frameRect.width, kScreenWidth);
        if (s.szManager == nullptr) {
            EXPECT_EQ(clientRect.x, 0);
            EXPECT_EQ(clientRect.y, 0);
            continue;
        }
        // The title bar lies above the client, on the screen.
        EXPECT_GT(clientRect.y, frameRect.y);

        const std::optional<Rect> close = s.findClose(x, frame, clientRect);
        ASSERT_TRUE(close.has_value());
        SCOPED_TRACE("close button " + Describe(*close));
        ASSERT_GE(close->x, 0);
        ASSERT_GE(close->y, 0);
        x.Ask("xdotool mousemove " + std::to_string(close->x + close->width / 2) + " " +
              std::to_string(close->y + close->height / 2) + " click 1");
        ASSERT_TRUE(editor.Wait()) << "still running after its close button was clicked";
        ASSERT_TRUE(WIFEXITED(editor.Status())) << "signal " << WTERMSIG(editor.Status());
        EXPECT_EQ(WEXITSTATUS(editor.Status()), 0) << sandbox.Said();
    }
}

}  // namespace
