#pragma once
// Shared by the tests that run Qt: the one application object and answering modal windows.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>

// Shared with the other window tests of this program; made once, on first use.
inline QApplication& QtApp() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Never destroyed: Qt does not take well to an application torn down at process exit.
    static QApplication* pApp = new QApplication(argc, argv);
    return *pApp;
}

// Runs handler on the next modal widget as soon as one is up, from within its own loop; gives
// up after about three seconds.
inline void OnNextModal(std::function<void(QWidget*)> handler, int nTriesLeft = 300) {
    QTimer::singleShot(nTriesLeft == 300 ? 0 : 10, [handler = std::move(handler), nTriesLeft] {
        QWidget* pModal = QApplication::activeModalWidget();
        if (pModal != nullptr && pModal->isVisible()) {
            handler(pModal);
        } else if (nTriesLeft > 0) {
            OnNextModal(handler, nTriesLeft - 1);
        }
    });
}
