// Starts either the editor or a bare Qt window of the same shape and ends at the first paint of
// the client area, so that start-up can be timed and its memory measured as a whole command.
//   startup_probe editor | bare

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "qt_run.h"

namespace {

// Ends the event loop at the first paint of the widget named "clientView".
class FirstPaintQuit : public QObject {
  protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Paint &&
            pObject->objectName() == QLatin1String("clientView")) {
            QCoreApplication::exit(0);
        }
        return false;
    }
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

}  // namespace

int main(int argc, char** argv) {
    const bool bEditor = argc == 2 && std::strcmp(argv[1], "editor") == 0;
    const bool bBare = argc == 2 && std::strcmp(argv[1], "bare") == 0;
    if (!bEditor && !bBare) {
        std::fprintf(stderr, "usage: startup_probe editor|bare\n");
        return 2;
    }
    QApplication app(argc, argv);
    FirstPaintQuit quit;
    app.installEventFilter(&quit);
    return bEditor ? RunEditor(app) : RunBare(app);
}
