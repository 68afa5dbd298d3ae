// A run of the real editor in which both file dialogs are used as a person would use them: the
// open dialog picks a level in a folder and OK is pressed, then the save dialog takes a new name.
// Exits 0 only when the level was read and saved.
//   home_session WORK_DIR

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "editor_app.h"
#include "map_file.h"
#include "qt_fixtures.h"
#include "qt_platform.h"

namespace {

void Trigger(CQtWindow& window, int32_t nId) {
    for (QAction* pAction : window.menuBar()->actions().first()->menu()->actions()) {
        if (pAction->data().toInt() == nId) {
            pAction->trigger();
        }
    }
}

// Answers the next file dialog by choosing name in folder and pressing OK.
void ChooseInNextDialog(const QString& folder, const QString& name) {
    OnNextModal([folder, name](QWidget* pModal) {
        auto* pDialog = qobject_cast<QFileDialog*>(pModal);
        if (pDialog == nullptr) {
            pModal->close();
            return;
        }
        pDialog->setDirectory(folder);
        pDialog->selectFile(name);
        if (auto* pButtons = pDialog->findChild<QDialogButtonBox*>()) {
            for (QAbstractButton* pButton : pButtons->buttons()) {
                if (pButtons->buttonRole(pButton) == QDialogButtonBox::AcceptRole) {
                    pButton->click();  // OK, as a person presses it
                    return;
                }
            }
        }
        pDialog->reject();
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: home_session WORK_DIR\n");
        return 2;
    }
    const std::filesystem::path work = argv[1];
    QApplication app(argc, argv);
    CQtPlatform platform;
    CEditorApp editorApp(platform);
    if (!editorApp.InitInstance()) {
        return 3;
    }
    CQtWindow& window = *platform.Window();
    bool bRead = false;
    bool bSaved = false;
    QTimer::singleShot(0, [&] {
        const QString folder = QString::fromStdString(work.string());
        ChooseInNextDialog(folder, QStringLiteral("level.txt"));
        Trigger(window, IDM_OPEN_MAP);
        bRead = editorApp.m_pMainWnd->m_field[0][0] == CELL_P;
        ChooseInNextDialog(folder, QStringLiteral("saved.txt"));
        Trigger(window, IDM_SAVE_MAP);
        std::error_code ec;
        bSaved = std::filesystem::file_size(work / "saved.txt", ec) == MAP_FILE_BYTES;
        window.close();
    });
    app.exec();
    if (!bRead || !bSaved) {
        std::fprintf(stderr, "home session: %s\n", !bRead ? "the level was not read" : "not saved");
        return 1;
    }
    return 0;
}
