#include "qt_run.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "app_texts.h"
#include "editor_app.h"
#include "qt_platform.h"

namespace {

bool IsSet(const char* szName) {
    const char* szValue = std::getenv(szName);
    return szValue != nullptr && szValue[0] != '\0';
}

}  // namespace

bool HasDisplay() {
    return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

int RunEditor(QApplication& app) {
    // The editor speaks Russian whatever the desktop's language, Qt's dialogs with it. Without
    // the catalogue they fall back to English and the editor works as before.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_ru"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        static_cast<void>(QApplication::installTranslator(&translator));
    }

    CQtPlatform platform;
    CEditorApp editorApp(platform);
    if (!editorApp.InitInstance()) {
        std::fprintf(stderr, "%s\n", TEXT_NO_WINDOW);
        return 1;
    }
    const int status = app.exec();
    QApplication::removeTranslator(&translator);
    return status;
}
