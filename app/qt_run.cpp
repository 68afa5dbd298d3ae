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

bool InstallRussianTexts(QTranslator& translator) {
    // The editor speaks Russian whatever the desktop's language, and Qt's dialogs with it.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    return translator.load(QStringLiteral("qtbase_ru"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
           QCoreApplication::installTranslator(&translator);
}

int RunEditor(QApplication& app) {
    // Without the catalogue Qt's dialogs fall back to English; the editor works as before.
    QTranslator translator;
    const bool bTranslated = InstallRussianTexts(translator);

    CQtPlatform platform;
    CEditorApp editorApp(platform);
    if (!editorApp.InitInstance()) {
        std::fprintf(stderr, "%s\n", TEXT_NO_WINDOW);
        return 1;
    }
    const int status = app.exec();
    if (bTranslated) {
        static_cast<void>(QCoreApplication::removeTranslator(&translator));
    }
    return status;
}
