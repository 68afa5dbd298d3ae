// A run of the real editor that opens the open dialog on a folder and prints what its detail view
// shows once the folder has been read: every row's columns, each column's header, the width its
// text needs and the width it has, and the width of all columns beside the view's. Exits 0 when
// the folder was read.
//   dialog_session FOLDER

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTranslator>
#include <QTreeView>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdio>

#include "editor_app.h"
#include "qt_fixtures.h"
#include "qt_platform.h"
#include "qt_run.h"

namespace {

void Print(const QStringList& fields) {
    std::printf("%s\n", fields.join('\t').toUtf8().constData());
}

// Prints the dialog's detail view; false when it has none.
bool PrintDetails(QFileDialog& dialog) {
    auto* pTree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (pTree == nullptr || pTree->model() == nullptr) {
        return false;
    }
    const QAbstractItemModel& model = *pTree->model();
    const QModelIndex root = pTree->rootIndex();
    QHeaderView& header = *pTree->header();
    for (int row = 0; row < model.rowCount(root); ++row) {
        QStringList fields{QStringLiteral("row")};
        for (int column = 0; column < header.count(); ++column) {
            fields << model.index(row, column, root).data().toString();
        }
        Print(fields);
        // The roles other than the text stay Qt's own: a size lines up on the right.
        const QVariant align = model.index(row, 1, root).data(Qt::TextAlignmentRole);
        const bool bRight = align.typeId() != QMetaType::QString &&
                            (align.toInt() & Qt::AlignRight) == Qt::AlignRight;
        Print({QStringLiteral("align"), fields[1], QLatin1String(bRight ? "right" : "other")});
    }
    const QAbstractItemView& view = *pTree;  // where sizeHintForColumn is public
    for (int column = 0; column < header.count(); ++column) {
        const int nNeeded =
            std::max(view.sizeHintForColumn(column), header.sectionSizeHint(column));
        Print({QStringLiteral("column"), model.headerData(column, Qt::Horizontal).toString(),
               QString::number(nNeeded), QString::number(header.sectionSize(column))});
    }
    Print({QStringLiteral("width"), QString::number(header.length()),
           QString::number(pTree->viewport()->width())});
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog_session FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QApplication app(argc, argv);
    QTranslator translator;
    static_cast<void>(InstallRussianTexts(translator));
    CQtPlatform platform;
    CEditorApp editorApp(platform);
    if (!editorApp.InitInstance()) {
        return 3;
    }
    bool bRead = false;
    bool bPrinted = false;
    OnNextModal([&](QWidget* pModal) {
        auto* pDialog = qobject_cast<QFileDialog*>(pModal);
        auto* pFiles = pDialog != nullptr ? pDialog->findChild<QFileSystemModel*>() : nullptr;
        if (pFiles == nullptr) {
            pModal->close();
            return;
        }
        // Connected after the editor's own handling of the same signal, so this sees its result.
        QObject::connect(pFiles, &QFileSystemModel::directoryLoaded, pDialog,
                         [&](const QString& path) { bRead = bRead || path == folder; });
        const QRect before = pDialog->geometry();
        pDialog->setDirectory(folder);
        if (QTest::qWaitFor([&] { return bRead; }, 5000)) {
            bPrinted = PrintDetails(*pDialog);
            // Where the dialog was when it opened and where it is once the folder is shown.
            const QRect after = pDialog->geometry();
            Print({QStringLiteral("dialog"), QString::number(before.x()),
                   QString::number(before.width()), QString::number(after.x()),
                   QString::number(after.width())});
        }
        pDialog->reject();
    });
    for (QAction* pAction : platform.Window()->menuBar()->actions().first()->menu()->actions()) {
        if (pAction->data().toInt() == IDM_OPEN_MAP) {
            pAction->trigger();
        }
    }
    return bRead && bPrinted ? 0 : 1;
}
