/*
 * Carries the start from the display check to the event loop. Between HoldStartupMessages and
 * ReleaseStartupMessages, Qt's messages collect in g_heldMessages while main constructs the
 * QApplication. RunEditor then needs that application to exist, and returns 1 without entering the
 * loop when no window could be made.
 */
#include "qt_run.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app_texts.h"
#include "editor_app.h"
#include "qt_platform.h"

namespace {

// A variable set to an empty string counts as unset.
bool IsSet(const char* szName) {
    const char* szValue = std::getenv(szName);
    return szValue != nullptr && szValue[0] != '\0';
}

QtMessageHandler g_pfnPreviousHandler = nullptr;
std::vector<std::pair<QtMsgType, QString>> g_heldMessages;

void HoldMessage(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", TEXT_DISPLAY_UNREACHABLE);
        // Returning would let Qt abort; _Exit ends the process without running static destructors
        // or atexit handlers.
        std::_Exit(1);
    }
    g_heldMessages.emplace_back(type, text);
}

}  // namespace

void HoldStartupMessages() {
    g_pfnPreviousHandler = qInstallMessageHandler(HoldMessage);
}

void ReleaseStartupMessages() {
    // Restored before the replay, or each message would come back to HoldMessage and grow the
    // vector during the loop.
    qInstallMessageHandler(g_pfnPreviousHandler);
    const QMessageLogContext context;
    for (const auto& [type, text] : g_heldMessages) {
        qt_message_output(type, context, text);
    }
    g_heldMessages.clear();
}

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
    QTranslator translator;  // removes itself from the application when it goes
    static_cast<void>(InstallRussianTexts(translator));

    // Declared before editorApp, so it is destroyed after it: the application object keeps a
    // reference to the platform.
    CQtPlatform platform;
    CEditorApp editorApp(platform);
    if (!editorApp.InitInstance()) {
        std::fprintf(stderr, "%s\n", TEXT_NO_WINDOW);
        return 1;
    }
    return app.exec();
}
