// korridon-editor: the level editor's window.

#include <QApplication>
#include <cstdio>

#include "app_texts.h"
#include "qt_run.h"

int main(int argc, char** argv) {
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s\n", TEXT_NO_DISPLAY);
        return 1;
    }
    HoldStartupMessages();
    QApplication app(argc, argv);
    ReleaseStartupMessages();
    return RunEditor(app);
}
