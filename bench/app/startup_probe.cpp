// Starts either the editor or a bare Qt window of the same shape and ends at the first paint of
// the client area, so that start-up can be timed and its memory measured as a whole command.
// "check" starts the editor the same way and, once that first paint is done, compares what the
// window system got with both images composed here from sprite.bmp in the current directory:
// exit 0 when every pixel matches, 1 otherwise.
//   startup_probe editor | bare | check

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>

#include "compose.h"
#include "editor.h"
#include "qt_run.h"

namespace {

int CheckFirstPaint(QWidget* pView);

// Ends the event loop at the first paint of the widget named "clientView".
class FirstPaintQuit : public QObject {
  public:
    explicit FirstPaintQuit(bool bCheck) : m_bCheck(bCheck) {}

  protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        if (!m_bSeen && pEvent->type() == QEvent::Paint &&
            pObject->objectName() == QLatin1String("clientView")) {
            m_bSeen = true;
            if (m_bCheck) {
                // Once this paint has been delivered and flushed, while the window still stands.
                auto* pView = static_cast<QWidget*>(pObject);
                QTimer::singleShot(0, pView,
                                   [pView] { QCoreApplication::exit(CheckFirstPaint(pView)); });
            } else {
                QCoreApplication::exit(0);
            }
        }
        return false;
    }

  private:
    bool m_bCheck;
    bool m_bSeen = false;
};

int RunBare(QApplication& app) {
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Редактор карт Korridon"));
    window.menuBar()->setNativeMenuBar(false);
    QMenu* pMenu = window.menuBar()->addMenu(QStringLiteral("Файл"));
    pMenu->addAction(QStringLiteral("Открыть карту"));
    auto* pClient = new QWidget;
    pClient->setObjectName(QStringLiteral("clientView"));
    pClient->setFixedSize(436, 236);
    window.setCentralWidget(pClient);
    window.show();
    return app.exec();
}

// Counts the pixels of the area at (left, top) on the screen that differ from image.
template <size_t N>
long CountWrong(const QImage& screen, int32_t left, int32_t top,
                const std::array<uint8_t, N>& image, int32_t width, int32_t height) {
    long nWrong = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = image.data() + (static_cast<size_t>(height - 1 - y) * width + x) * 3;
            if ((screen.pixel(left + x, top + y) | 0xFF000000u) != qRgb(p[2], p[1], p[0])) {
                ++nWrong;
            }
        }
    }
    return nWrong;
}

// The editor's first paint: its field empty, no tool chosen, its pictures from sprite.bmp.
int CheckFirstPaint(QWidget* pView) {
    CSpriteSheet sheet;
    if (sheet.Load("sprite.bmp") != 0) {
        std::fprintf(stderr, "startup probe: no sprite.bmp in the current directory\n");
        return 1;
    }
    sheet.SetFrameSize(CELL_SIZE, CELL_SIZE);
    const Field field{};
    auto map = std::make_unique<MapImage>();
    auto tools = std::make_unique<ToolImage>();
    ComposeFieldImage(field, sheet, *map);
    ComposeToolImage(CELL_EMPTY, sheet, *tools);
    QWidget* pWindow = pView->window();
    const QPoint at = pView->mapTo(pWindow, QPoint(0, 0));
    const QImage screen =
        pWindow->screen()
            ->grabWindow(pWindow->winId(), at.x(), at.y(), pView->width(), pView->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    if (screen.size() != pView->size()) {
        std::fprintf(stderr, "startup probe: the window's pixels could not be read\n");
        return 1;
    }
    const long nWrong =
        CountWrong(screen, VIEW_LEFT, 0, *map, MAP_IMAGE_WIDTH, MAP_IMAGE_HEIGHT) +
        CountWrong(screen, VIEW_LEFT, STRIP_TOP, *tools, TOOL_IMAGE_WIDTH, TOOL_IMAGE_HEIGHT);
    if (nWrong != 0) {
        std::fprintf(stderr, "startup probe: %ld pixels of the first paint differ\n", nWrong);
        return 1;
    }
    std::printf(
        "checked: the editor's first paint shows the field and the %d tools of sprite.bmp\n",
        KIND_COUNT);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* szKind = argc == 2 ? argv[1] : "";
    const bool bCheck = std::strcmp(szKind, "check") == 0;
    const bool bEditor = bCheck || std::strcmp(szKind, "editor") == 0;
    const bool bBare = std::strcmp(szKind, "bare") == 0;
    if (!bEditor && !bBare) {
        std::fprintf(stderr, "usage: startup_probe editor|bare|check\n");
        return 2;
    }
    QApplication app(argc, argv);
    FirstPaintQuit quit(bCheck);
    app.installEventFilter(&quit);
    if (bBare) {
        return RunBare(app);
    }
    return RunEditor(app);
}
