// A short session of the real editor window for a memory checker: start, first paint, editing
// with real mouse events, opening a sample level, saving it, clearing and exiting, every
// question answered from the script. Exits 0 only when each step did what it should.
//   valgrind_session EXAMPLES_DIR OUTPUT_DIR

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QTranslator>
#include <QtTest/QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor_app.h"
#include "editor_texts.h"
#include "map_file.h"
#include "qt_run.h"
#include "scripted_qt_window.h"

namespace {

struct PaintCounter : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* pEvent) override {
        n += pEvent->type() == QEvent::Paint;
        return false;
    }
};

class Session {
  public:
    Session(std::string examples, std::string output)
        : m_examples(std::move(examples)), m_output(std::move(output)) {}

    // Runs within the event loop; the last step, exit answered Yes, ends it.
    bool Run() {
        if (!m_app.InitInstance()) {
            return Fail("the window was not made");
        }
        m_pWindow = m_platform.Window();
        m_pWindow->m_fileDialog = [this](const FileDialogRequest&, std::string& path) {
            path = m_answer;
            return IDOK;
        };
        m_pWindow->m_messageBox = [this](const char* szText, const char*, uint32_t nType) {
            m_lastMessage = szText;
            return (nType & MB_BUTTONS_MASK) == MB_YESNO ? IDYES : IDOK;
        };
        QWidget* pView = m_pWindow->View();
        pView->installEventFilter(&m_paints);
        if (!QTest::qWaitForWindowExposed(m_pWindow)) {
            return Fail("the window was not shown");
        }
        QCoreApplication::processEvents();
        if (m_paints.n == 0) {
            return Fail("no first paint");
        }
        if (!Edit(*pView)) {
            return false;
        }
        const std::string sample = m_examples + "/maze.txt";
        const std::string saved = m_output + "/maze.txt";
        m_answer = sample;
        Command(IDM_OPEN_MAP);
        if (!m_lastMessage.empty() || Wnd().m_field == Field{}) {
            return Fail("the sample level was not read");
        }
        m_answer = saved;
        Command(IDM_SAVE_MAP);
        std::error_code ec;
        if (!m_lastMessage.empty() || std::filesystem::file_size(saved, ec) != MAP_FILE_BYTES) {
            return Fail("the level was not saved");
        }
        Command(IDM_CLEAR_FIELD);
        if (m_lastMessage != TEXT_CONFIRM_CLEAR || Wnd().m_field != Field{}) {
            return Fail("the field was not cleared");
        }
        Command(IDM_EXIT);
        if (m_lastMessage != TEXT_CONFIRM_EXIT || m_pWindow->isVisible()) {
            return Fail("the window did not close");
        }
        std::printf("valgrind session: %d paints, saved %s\n", m_paints.n, saved.c_str());
        return true;
    }

  private:
    CEditorWnd& Wnd() { return *m_app.m_pMainWnd; }

    static bool Fail(const char* szWhat) {
        std::fprintf(stderr, "valgrind session: %s\n", szWhat);
        return false;
    }

    static void Send(QWidget& view, QEvent::Type type, Qt::MouseButton button,
                     Qt::MouseButtons buttons, QPoint at) {
        QMouseEvent event(type, QPointF(at), QPointF(view.mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        static_cast<void>(QApplication::sendEvent(&view, &event));
    }

    // Picks "#" from the strip, paints three cells with a drag, erases one and paints again.
    bool Edit(QWidget& view) {
        auto cell = [](int col, int row) { return QPoint(VIEW_LEFT + 16 * col + 8, 16 * row + 8); };
        const int before = m_paints.n;
        Send(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
             QPoint(VIEW_LEFT + 16 * CELL_HASH + 4, STRIP_TOP + 4));
        Send(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, cell(1, 1));
        Send(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, cell(2, 1));
        Send(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, cell(3, 1));
        Send(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, cell(3, 1));
        Send(view, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, cell(2, 1));
        QCoreApplication::processEvents();
        const Field& field = Wnd().m_field;
        if (Wnd().m_nTool != CELL_HASH || field[1][1] != CELL_HASH || field[1][2] != CELL_EMPTY ||
            field[1][3] != CELL_HASH || m_paints.n == before) {
            return Fail("the mouse did not edit the field");
        }
        return true;
    }

    void Command(int nId) {
        m_lastMessage.clear();
        for (QAction* pAction : m_pWindow->menuBar()->actions().first()->menu()->actions()) {
            if (pAction->data().toInt() == nId) {
                pAction->trigger();
            }
        }
        QCoreApplication::processEvents();
    }

    std::string m_examples, m_output;
    CScriptedQtPlatform m_platform;  // outlives the application, whose window it holds
    CEditorApp m_app{m_platform};
    CScriptedQtWindow* m_pWindow = nullptr;
    PaintCounter m_paints;
    std::string m_answer;
    std::string m_lastMessage;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: valgrind_session EXAMPLES_DIR OUTPUT_DIR\n");
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // The sample folder carries the sprite sheet, found in the current directory as usual.
    std::error_code ec;
    std::filesystem::current_path(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "valgrind session: cannot enter %s\n", argv[1]);
        return 2;
    }
    QApplication app(argc, argv);
    QTranslator translator;
    const bool bTranslated = InstallRussianTexts(translator);
    int status = 1;
    {
        Session session(".", argv[2]);
        QTimer::singleShot(0, [&] {
            if (!session.Run()) {
                QCoreApplication::exit(1);
            }
        });
        status = app.exec();
    }
    if (bTranslated) {
        static_cast<void>(QCoreApplication::removeTranslator(&translator));
    }
    return status;
}
