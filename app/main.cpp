// korridon-editor: the level editor's window.

#include <QApplication>
#include <csignal>
#include <cstdio>

#include "app_texts.h"
#include "qt_run.h"

int main(int argc, char** argv) {
    // Past a file-size limit a save then fails like one on a full disk instead of killing the
    // editor with the unsaved level.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s\n", TEXT_NO_DISPLAY);
        return 1;
    }
    HoldStartupMessages();
    QApplication app(argc, argv);
    ReleaseStartupMessages();
    return RunEditor(app);
}
