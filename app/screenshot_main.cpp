// korridon-screenshot: shows the editor's real window with a level loaded and a tool picked, and
// writes a picture of it, menu bar and client area, to a PNG file. Run in the folder that holds
// sprite.bmp; Qt's offscreen platform serves, no display is needed.
//   korridon-screenshot LEVEL TOOL OUT.png

#include <QApplication>
#include <QPixmap>
#include <QtTest/QTest>
#include <cstdio>
#include <cstdlib>

#include "app_texts.h"
#include "editor_app.h"
#include "map_file.h"
#include "qt_platform.h"
#include "qt_run.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: korridon-screenshot LEVEL TOOL OUT.png\n");
        return 2;
    }
    char* end = nullptr;
    const long nTool = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || nTool < 0 || nTool >= KIND_COUNT) {
        std::fprintf(stderr, "korridon-screenshot: TOOL is a kind from 0 to 6\n");
        return 2;
    }
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s\n", TEXT_NO_DISPLAY);
        return 1;
    }
    QApplication app(argc, argv);
    CQtPlatform platform;
    CEditorApp editorApp(platform);
    if (!editorApp.InitInstance() || !QTest::qWaitForWindowExposed(platform.Window())) {
        std::fprintf(stderr, "%s\n", TEXT_NO_WINDOW);
        return 1;
    }
    CEditorWnd& wnd = *editorApp.m_pMainWnd;
    std::FILE* level = std::fopen(argv[1], "rb");
    if (level == nullptr) {
        std::fprintf(stderr, "korridon-screenshot: cannot open %s\n", argv[1]);
        return 1;
    }
    static_cast<void>(ReadMap(level, wnd.m_field));
    std::fclose(level);
    wnd.m_nTool = static_cast<uint8_t>(nTool);

    if (!platform.Window()->grab().save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "korridon-screenshot: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
