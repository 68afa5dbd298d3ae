// The real window on the offscreen platform, driven by a long seeded run of random pointer events
// and menu commands; the dialogs and boxes are answered from the same seed. After every pointer
// event the field and the tool must be what an independent model of pointer editing says, and a
// paint must follow every repaint it asks for; every command is checked against a model of the
// field and of every file it may touch, and at the end the disk must hold exactly what the
// model says, with nothing left beside it.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QtTest/QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app_fixtures.h"
#include "editor_app.h"
#include "editor_texts.h"
#include "map_file.h"
#include "pointer_model.h"
#include "qt_fixtures.h"
#include "scripted_qt_window.h"
#include "test_support.h"

// Fontconfig keeps a cache for the life of the process that LeakSanitizer takes for a leak.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

namespace fs = std::filesystem;

// A fixed seed unless one is given, so that every test run replays the same events;
// scripts/soak-long.sh gives fresh ones.
constexpr uint64_t DEFAULT_SEED = 20261222;

uint64_t SeedFromEnvironment() {
    if (const char* sz = std::getenv("KORRIDON_SOAK_SEED"); sz != nullptr && *sz != '\0') {
        return std::strtoull(sz, nullptr, 10);
    }
    return DEFAULT_SEED;
}

long EventsFromEnvironment() {
    if (const char* sz = std::getenv("KORRIDON_SOAK_EVENTS"); sz != nullptr && *sz != '\0') {
        const long n = std::strtol(sz, nullptr, 10);
        if (n > 0) {
            return n;
        }
    }
    return 100000;
}

// The written form, built here from the kind characters rather than by the code under test.
std::string WrittenForm(const Field& field, bool bLowerCase = false, const char* szEol = "\r\n") {
    std::string out;
    for (const auto& row : field) {
        for (uint8_t kind : row) {
            char c = KIND_CHARS[kind];
            if (bLowerCase && (c == 'P' || c == 'C')) {
                c = static_cast<char>(c - 'A' + 'a');
            }
            out += c;
        }
        out += szEol;
    }
    return out;
}

bool AllKindsValid(const Field& field) {
    for (const auto& row : field) {
        for (uint8_t kind : row) {
            if (kind >= KIND_COUNT) {
                return false;
            }
        }
    }
    return true;
}

// What a file the run may touch must hold, and what opening it must do.
struct FileModel {
    enum Kind { Missing, Folder, Map, CutShort, RandomBytes } kind = Missing;
    std::string bytes;  // Map, CutShort, RandomBytes: the whole content on disk
    Field field{};      // Map: what opening it reads
};

enum EventKind { PRESS_LEFT, PRESS_RIGHT, MOVE, RELEASE, COMMAND, EVENT_KINDS };
enum CommandKind { OPEN, SAVE, CLEAR, EXIT, COMMAND_KINDS };
const char* const EVENT_NAMES[EVENT_KINDS] = {"left presses", "right presses", "moves", "releases",
                                              "commands"};
const char* const COMMAND_NAMES[COMMAND_KINDS] = {"open", "save", "clear", "exit"};

struct Message {
    std::string text;
    uint32_t nType;
};

class Soak {
  public:
    Soak(uint64_t nSeed, const fs::path& root) : m_rng(nSeed), m_root(root.string()) {}

    void Start() {
        // Writing past the file size limit fails with EFBIG instead of ending the process.
        ASSERT_NE(std::signal(SIGXFSZ, SIG_IGN), SIG_ERR);
        ASSERT_TRUE(WriteTestSheet("sprite.bmp"));
        MakeFixtures();
        ASSERT_TRUE(m_app.InitInstance());
        m_pWindow = m_platform.Window();
        ASSERT_NE(m_pWindow, nullptr);
        m_pWindow->m_fileDialog = [this](const FileDialogRequest&, std::string& path) {
            if (!m_dialogAnswer) {
                return IDCANCEL;
            }
            path = *m_dialogAnswer;
            return IDOK;
        };
        m_pWindow->m_messageBox = [this](const char* szText, const char*, uint32_t nType) {
            m_messages.push_back({szText, nType});
            if ((nType & MB_BUTTONS_MASK) != MB_YESNO) {
                return IDOK;
            }
            return std::string(szText) == TEXT_CONFIRM_CLEAR && m_bClearYes ? IDYES : IDNO;
        };
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow));
        m_pView = m_pWindow->View();
        m_pView->installEventFilter(&m_paints);
        for (QAction* pAction : m_pWindow->menuBar()->actions().first()->menu()->actions()) {
            const int nId = pAction->data().toInt();
            if (nId >= IDM_OPEN_MAP && nId <= IDM_EXIT) {
                m_commands[nId - IDM_OPEN_MAP] = pAction;
            }
        }
        for (QAction* pAction : m_commands) {
            ASSERT_NE(pAction, nullptr);
        }
        EXPECT_EQ(Wnd().m_field, m_model.m_field);
        EXPECT_EQ(Wnd().m_nTool, m_model.m_nTool);
    }

    void Run(long nEvents) {
        long nUntilPaint = 0;
        for (long i = 0; i < nEvents && !::testing::Test::HasFailure(); ++i) {
            const int roll = Uniform(0, 99);
            if (roll < 3) {
                Command();
            } else if (roll < 20) {
                Pointer(roll < 12 ? PRESS_LEFT : PRESS_RIGHT);
            } else if (roll < 23) {
                Pointer(RELEASE);
            } else {
                Pointer(MOVE);
            }
            // Paints are what the run spends most on; a few dozen events between them still
            // lets every paint see a field changed many ways.
            if (--nUntilPaint <= 0) {
                ProcessEvents();
                nUntilPaint = Uniform(20, 80);
            }
        }
        ProcessEvents();
    }

    void CheckEnd() {
        EXPECT_TRUE(AllKindsValid(Wnd().m_field));
        EXPECT_LT(Wnd().m_nTool, KIND_COUNT);
        EXPECT_TRUE(m_pWindow->isVisible());
        for (const auto& [path, model] : m_files) {
            SCOPED_TRACE(path);
            std::error_code ec;
            switch (model.kind) {
                case FileModel::Missing:
                    EXPECT_FALSE(fs::exists(fs::symlink_status(path, ec)));
                    break;
                case FileModel::Folder:
                    EXPECT_TRUE(fs::is_directory(path, ec));
                    EXPECT_TRUE(fs::is_empty(path, ec));
                    break;
                default:
                    EXPECT_EQ(ReadWholeFile(path), model.bytes);
            }
        }
        // Every entry of every folder used is one the model knows: no temporary is left over.
        std::set<std::string> known = {m_root + "/sprite.bmp"};
        for (const auto& [link, target] : m_links) {
            known.insert(link);
        }
        for (const auto& [path, model] : m_files) {
            if (model.kind != FileModel::Missing) {
                known.insert(path);
            }
        }
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_root, ec)) {
            EXPECT_EQ(known.count(entry.path().string()), 1u) << "left behind: " << entry.path();
        }
        EXPECT_FALSE(ec) << ec.message();
    }

    void PrintSummary() const {
        std::printf("soak:");
        for (int k = 0; k < EVENT_KINDS; ++k) {
            std::printf(" %ld %s%s", m_nEvents[k], EVENT_NAMES[k], k + 1 < EVENT_KINDS ? "," : ";");
        }
        std::printf(" commands:");
        for (int k = 0; k < COMMAND_KINDS; ++k) {
            std::printf(" %ld %s%s", m_nCommands[k], COMMAND_NAMES[k],
                        k + 1 < COMMAND_KINDS ? "," : ";");
        }
        std::printf(
            " %d paints; files saved %ld, refused %ld (%ld at a file-size limit); opens read %ld, "
            "refused %ld\n",
            m_paints.n, m_nSaved, m_nSaveRefused, m_nDiskFull, m_nOpened, m_nOpenRefused);
        static_cast<void>(std::fflush(stdout));
    }

  private:
    struct PaintCounter : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* pEvent) override {
            n += pEvent->type() == QEvent::Paint;
            return false;
        }
    };

    CEditorWnd& Wnd() { return *m_app.m_pMainWnd; }

    // Lets the window paint; one asked for since the last time must have happened.
    void ProcessEvents() {
        const int nPaintsBefore = m_paints.n;
        QCoreApplication::processEvents();
        if (m_bRepaintOwed) {
            EXPECT_GT(m_paints.n, nPaintsBefore) << "a repaint was asked for but never came";
            m_bRepaintOwed = false;
        }
    }
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    std::string Path(const std::string& name) const { return m_root + "/" + name; }

    Field RandomField() {
        Field field{};
        for (auto& row : field) {
            for (uint8_t& kind : row) {
                kind = static_cast<uint8_t>(Uniform(0, KIND_COUNT - 1));
            }
        }
        return field;
    }

    void AddFile(const std::string& name, FileModel::Kind kind, const std::string& bytes,
                 const Field& field = Field{}) {
        const std::string path = Path(name);
        if (kind == FileModel::Folder) {
            ASSERT_TRUE(fs::create_directory(path));
        } else if (kind != FileModel::Missing) {
            ASSERT_TRUE(WriteWholeFile(path, bytes));
        }
        m_files[path] = {kind, bytes, field};
    }

    // Files of every form a level may come in, and the places a save may go.
    void MakeFixtures() {
        const Field field = RandomField();
        const std::string written = WrittenForm(field);
        AddFile("written.txt", FileModel::Map, written, field);
        AddFile("cr-only.txt", FileModel::Map, WrittenForm(field, false, "\r"), field);
        AddFile("lower-case.txt", FileModel::Map, WrittenForm(field, true), field);
        AddFile("empty.txt", FileModel::Map, "", Field{});
        // Without a CR the first line never ends; a BOM takes three cells of the first row.
        AddFile("lf-only.txt", FileModel::CutShort, WrittenForm(field, false, "\n"));
        AddFile("bom.txt", FileModel::CutShort, "\xEF\xBB\xBF" + written);
        AddFile("long-lines.txt", FileModel::CutShort, "--" + written);
        AddFile("many-lines.txt", FileModel::CutShort, written + written.substr(0, 28));
        AddFile("random.bin", FileModel::RandomBytes, "");
        AddFile("folder", FileModel::Folder, "");
        AddFile("missing.txt", FileModel::Missing, "");
        AddFile("read-only.txt", FileModel::Map, written, field);
        ASSERT_EQ(chmod(Path("read-only.txt").c_str(), 0444), 0);
        AddFile("a.txt", FileModel::Missing, "");
        AddFile("уровень.txt", FileModel::Missing, "");
        AddFile("\xFF\xFE-not-utf8.txt", FileModel::Missing, "");
        // A link is saved through: the file it names takes the new content.
        ASSERT_EQ(symlink("a.txt", Path("link.txt").c_str()), 0);
        m_links[Path("link.txt")] = Path("a.txt");

        m_openChoices = {"written.txt", "cr-only.txt", "lower-case.txt", "empty.txt",
                         "lf-only.txt", "bom.txt",     "long-lines.txt", "many-lines.txt",
                         "random.bin",  "folder",      "missing.txt",    "read-only.txt",
                         "a.txt",       "link.txt",    "уровень.txt",    "\xFF\xFE-not-utf8.txt"};
        m_saveGood = {"a.txt", "уровень.txt", "\xFF\xFE-not-utf8.txt", "link.txt", "cr-only.txt"};
        m_saveBad = {"read-only.txt", "folder", "no-such-folder/x.txt"};
    }

    // A path that does not fit the editor's buffer, or that the system refuses as too long.
    std::string TooLongPath() {
        const size_t nSize = Uniform(0, 1) == 0 ? PATH_CAPACITY + 5 : 5000;
        std::string path = m_root + "/";
        while (path.size() < nSize) {
            path += std::string(200, 'x') + "/";
        }
        return path + "map.txt";
    }

    static bool LimitFileSize(rlim_t nBytes) {
        rlimit limit{};
        if (getrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return false;
        }
        limit.rlim_cur = nBytes;
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }

    const FileModel* ModelOf(const std::string& path) const {
        const auto link = m_links.find(path);
        const auto it = m_files.find(link != m_links.end() ? link->second : path);
        return it != m_files.end() ? &it->second : nullptr;
    }

    void Pointer(EventKind kind) {
        ++m_nEvents[kind];
        const QPointF pos = RandomPoint();
        Qt::MouseButtons buttons = Qt::NoButton;
        const int flags = Uniform(0, 7);
        if ((flags & 1) != 0) {
            buttons |= Qt::LeftButton;
        }
        if ((flags & 2) != 0) {
            buttons |= Qt::RightButton;
        }
        if ((flags & 4) != 0 && Uniform(0, 3) == 0) {
            buttons |= Qt::MiddleButton;
        }
        Qt::MouseButton button = Qt::NoButton;
        QEvent::Type type = QEvent::MouseMove;
        if (kind == PRESS_LEFT || kind == PRESS_RIGHT) {
            type = QEvent::MouseButtonPress;
            button = kind == PRESS_LEFT ? Qt::LeftButton : Qt::RightButton;
            // Mostly as the system sends them, with the pressed button among those down.
            if (Uniform(0, 3) != 0) {
                buttons |= button;
            }
        } else if (kind == RELEASE) {
            type = QEvent::MouseButtonRelease;
            button = Uniform(0, 1) == 0 ? Qt::LeftButton : Qt::RightButton;
            buttons &= ~Qt::MouseButtons(button);
        }
        QMouseEvent event(type, pos, pos + QPointF(m_pView->mapToGlobal(QPoint(0, 0))), button,
                          buttons, Qt::NoModifier);
        const int nInvalidatesBefore = m_pWindow->m_nInvalidates;
        static_cast<void>(QApplication::sendEvent(m_pView, &event));
        const bool bRepaintAsked = m_pWindow->m_nInvalidates != nInvalidatesBefore;

        static constexpr PointerModel::Event MODEL_EVENTS[] = {
            PointerModel::Event::LeftPress, PointerModel::Event::RightPress,
            PointerModel::Event::Move, PointerModel::Event::Release};
        const bool bLeft = buttons.testFlag(Qt::LeftButton);
        const bool bRight = buttons.testFlag(Qt::RightButton);
        const bool bRepaint = m_model.Apply(MODEL_EVENTS[kind], bLeft, bRight, pos.x(), pos.y());
        m_bRepaintOwed |= bRepaint;
        if (Wnd().m_field != m_model.m_field || Wnd().m_nTool != m_model.m_nTool ||
            bRepaintAsked != bRepaint) {
            ADD_FAILURE() << EVENT_NAMES[kind] << " event " << m_nEvents[kind] << " at (" << pos.x()
                          << ", " << pos.y() << "), left " << bLeft << ", right " << bRight
                          << ": the window has tool " << int{Wnd().m_nTool}
                          << (bRepaintAsked ? " and asked" : " and did not ask")
                          << " for a repaint, the model tool " << int{m_model.m_nTool}
                          << (bRepaint ? " and a repaint" : " and none")
                          << "; cells that differ:" << Differences(Wnd().m_field, m_model.m_field);
        }
    }

    static std::string Differences(const Field& got, const Field& want) {
        std::string out;
        for (int row = 0; row < FIELD_ROWS; ++row) {
            for (int col = 0; col < FIELD_COLS; ++col) {
                const uint8_t g = got[static_cast<size_t>(row)][static_cast<size_t>(col)];
                const uint8_t w = want[static_cast<size_t>(row)][static_cast<size_t>(col)];
                if (g != w && out.size() < 200) {
                    out += " (" + std::to_string(col) + ", " + std::to_string(row) + ") " +
                           std::to_string(g) + " not " + std::to_string(w) + ";";
                }
            }
        }
        return out;
    }

    QPointF RandomPoint() {
        const int where = Uniform(0, 99);
        if (where < 70) {
            // The client area itself, at whole and at fractional pixels.
            return {std::uniform_real_distribution<double>(0, 436)(m_rng),
                    std::uniform_real_distribution<double>(0, 236)(m_rng)};
        }
        if (where < 90) {
            // Around it, within a window's width.
            return {std::uniform_real_distribution<double>(-60, 500)(m_rng),
                    std::uniform_real_distribution<double>(-60, 300)(m_rng)};
        }
        // Far off: at and beyond the limits of 32 bits, where a careless conversion wraps.
        static constexpr double FAR[] = {-1e12,         -4294967296.0, -2147483649.0, -2147483648.5,
                                         -2147483648.0, -1.0,          -0.25,         2147483647.0,
                                         2147483647.75, 2147483648.0,  4294967306.0,  1e12};
        auto far = [this] { return FAR[Uniform(0, static_cast<int>(std::size(FAR)) - 1)]; };
        auto near = [this] { return std::uniform_real_distribution<double>(-20, 450)(m_rng); };
        switch (Uniform(0, 2)) {
            case 0:
                return {far(), near()};
            case 1:
                return {near(), far()};
            default:
                return {far(), far()};
        }
    }

    void Command() {
        ++m_nEvents[COMMAND];
        const int roll = Uniform(0, 99);
        const CommandKind kind = roll < 40 ? OPEN : roll < 75 ? SAVE : roll < 90 ? CLEAR : EXIT;
        ++m_nCommands[kind];
        // The model, which the window matched after the last pointer event.
        const Field before = m_model.m_field;
        const uint8_t nToolBefore = m_model.m_nTool;
        m_messages.clear();
        switch (kind) {
            case OPEN:
                Open(before);
                break;
            case SAVE:
                Save(before);
                break;
            case CLEAR:
                m_bClearYes = Uniform(0, 1) == 0;
                m_commands[IDM_CLEAR_FIELD - IDM_OPEN_MAP]->trigger();
                ExpectMessages({{TEXT_CONFIRM_CLEAR, MB_YESNO | MB_DEFBUTTON2}});
                m_model.m_field = m_bClearYes ? Field{} : before;
                m_bRepaintOwed |= m_bClearYes;
                EXPECT_EQ(Wnd().m_field, m_model.m_field);
                break;
            case EXIT:
                m_commands[IDM_EXIT - IDM_OPEN_MAP]->trigger();
                ExpectMessages({{TEXT_CONFIRM_EXIT, MB_YESNO | MB_DEFBUTTON2}});
                EXPECT_TRUE(m_pWindow->isVisible());
                EXPECT_EQ(Wnd().m_field, before);
                break;
            default:
                break;
        }
        EXPECT_EQ(Wnd().m_nTool, nToolBefore) << COMMAND_NAMES[kind];
        EXPECT_TRUE(AllKindsValid(Wnd().m_field)) << COMMAND_NAMES[kind];
    }

    void Open(const Field& before) {
        const int roll = Uniform(0, 19);
        std::optional<std::string> answer;
        if (roll == 0) {
            answer.reset();  // cancelled
        } else if (roll == 1) {
            answer = TooLongPath();
        } else {
            answer = Path(m_openChoices[Uniform(0, static_cast<int>(m_openChoices.size()) - 1)]);
        }
        const FileModel* pModel = answer ? ModelOf(*answer) : nullptr;
        if (pModel != nullptr && pModel->kind == FileModel::RandomBytes) {
            std::string bytes(Uniform(0, 1200), '\0');
            for (char& c : bytes) {
                c = static_cast<char>(Uniform(0, 255));
            }
            ASSERT_TRUE(WriteWholeFile(*answer, bytes));
            m_files[*answer].bytes = bytes;
        }
        m_dialogAnswer = answer;
        m_commands[IDM_OPEN_MAP - IDM_OPEN_MAP]->trigger();
        SCOPED_TRACE(answer ? *answer : "cancel");
        if (!answer) {
            ExpectMessages({});
            EXPECT_EQ(Wnd().m_field, before);
            return;
        }
        const FileModel::Kind fileKind = pModel != nullptr ? pModel->kind : FileModel::Missing;
        switch (fileKind) {
            case FileModel::Missing:
            case FileModel::Folder:
                ++m_nOpenRefused;
                ExpectMessages({{TEXT_CANNOT_OPEN, MB_OK}});
                EXPECT_EQ(Wnd().m_field, before) << "a failed open keeps the level";
                return;
            case FileModel::Map:
                ExpectMessages({});
                EXPECT_EQ(Wnd().m_field, pModel->field);
                break;
            case FileModel::CutShort:
                ExpectMessages({{TEXT_READ_CUT_SHORT, MB_OK | MB_ICONWARNING}});
                break;
            default:
                // Random bytes read whole or are cut short; nothing else may be said.
                EXPECT_LE(m_messages.size(), 1u);
                if (!m_messages.empty()) {
                    EXPECT_EQ(m_messages[0].text, TEXT_READ_CUT_SHORT);
                }
        }
        // What the reader made of the file is the map reader's tests' to judge; from here on
        // the pointer works on it.
        m_model.m_field = pModel->kind == FileModel::Map ? pModel->field : Wnd().m_field;
        m_bRepaintOwed = true;
        ++m_nOpened;
    }

    void Save(const Field& field) {
        const int roll = Uniform(0, 19);
        std::optional<std::string> answer;
        bool bGood = false;
        if (roll == 0) {
            answer.reset();
        } else if (roll == 1) {
            answer = TooLongPath();
        } else if (roll < 14 || roll == 19) {
            answer = Path(m_saveGood[Uniform(0, static_cast<int>(m_saveGood.size()) - 1)]);
            bGood = true;
        } else {
            answer = Path(m_saveBad[Uniform(0, static_cast<int>(m_saveBad.size()) - 1)]);
        }
        // A file-size limit reached while the new file is written, standing in for a disk that
        // fills up: the write fails after the temporary exists, which the other failures never
        // reach.
        const bool bDiskFull = roll == 19;
        if (bDiskFull) {
            bGood = false;
            ASSERT_TRUE(LimitFileSize(100));
        }
        m_dialogAnswer = answer;
        m_commands[IDM_SAVE_MAP - IDM_OPEN_MAP]->trigger();
        if (bDiskFull) {
            ASSERT_TRUE(LimitFileSize(RLIM_INFINITY));
        }
        SCOPED_TRACE(answer ? *answer : "cancel");
        EXPECT_EQ(Wnd().m_field, field);
        for (const fs::directory_entry& entry : fs::directory_iterator(m_root)) {
            EXPECT_NE(entry.path().extension(), ".tmp") << "left behind: " << entry.path();
        }
        if (answer && !bGood) {
            const FileModel* pModel = ModelOf(*answer);
            if (pModel != nullptr && pModel->kind == FileModel::Map) {
                EXPECT_EQ(ReadWholeFile(*answer), pModel->bytes) << "a failed save keeps the file";
            }
        }
        if (!answer) {
            ExpectMessages({});
            return;
        }
        if (!bGood) {
            ++m_nSaveRefused;
            m_nDiskFull += bDiskFull;
            ExpectMessages({{TEXT_CANNOT_WRITE, MB_OK}});
            return;
        }
        ++m_nSaved;
        ExpectMessages({});
        const auto link = m_links.find(*answer);
        FileModel& model = m_files[link != m_links.end() ? link->second : *answer];
        model = {FileModel::Map, WrittenForm(field), field};
        EXPECT_EQ(ReadWholeFile(*answer), model.bytes);
    }

    void ExpectMessages(const std::vector<Message>& expected) {
        ASSERT_EQ(m_messages.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(m_messages[i].text, expected[i].text);
            EXPECT_EQ(m_messages[i].nType, expected[i].nType);
        }
    }

    std::mt19937_64 m_rng;
    std::string m_root;
    CScriptedQtPlatform m_platform;  // outlives the application, whose window it holds
    CEditorApp m_app{m_platform};
    CScriptedQtWindow* m_pWindow = nullptr;
    QWidget* m_pView = nullptr;
    QAction* m_commands[COMMAND_KINDS] = {};
    PaintCounter m_paints;
    PointerModel m_model;  // the field starts empty and the tool at the empty kind
    bool m_bRepaintOwed = false;

    std::map<std::string, FileModel> m_files;
    std::map<std::string, std::string> m_links;  // link path: the path of the file it names
    std::vector<std::string> m_openChoices, m_saveGood, m_saveBad;

    std::optional<std::string> m_dialogAnswer;  // unset: the dialog is cancelled
    bool m_bClearYes = false;
    std::vector<Message> m_messages;

    long m_nEvents[EVENT_KINDS] = {};
    long m_nCommands[COMMAND_KINDS] = {};
    long m_nSaved = 0, m_nSaveRefused = 0, m_nDiskFull = 0, m_nOpened = 0, m_nOpenRefused = 0;
};

TEST(Soak, RandomEventsAndCommandsKeepTheLevelAndEveryFileWhole) {
    const uint64_t nSeed = SeedFromEnvironment();
    std::printf("soak seed: %llu\n", static_cast<unsigned long long>(nSeed));
    static_cast<void>(std::fflush(stdout));
    QtApp();
    TempCurrentDir dir;
    ASSERT_TRUE(dir.Ok());
    Soak soak(nSeed, dir.Path());
    soak.Start();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    soak.Run(EventsFromEnvironment());
    soak.CheckEnd();
    soak.PrintSummary();
}

}  // namespace
