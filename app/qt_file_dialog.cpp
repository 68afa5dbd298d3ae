#include "qt_file_dialog.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

QVariant CFileDetailsModel::data(const QModelIndex& index, int nRole) const {
    const auto* pFiles = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (nRole != Qt::DisplayRole || pFiles == nullptr) {
        return QIdentityProxyModel::data(index, nRole);
    }
    const QModelIndex source = mapToSource(index);
    if (index.column() == SIZE_COLUMN && !pFiles->isDir(source)) {
        return QLocale().formattedDataSize(pFiles->size(source), 2,
                                           QLocale::DataSizeTraditionalFormat);
    }
    if (index.column() == TYPE_COLUMN) {
        // A file's type is its MIME type's comment in the application's language already;
        // the words for folders, drives, links and the unknown come from a part of Qt whose
        // words the catalogue lacks, and the dialog's own part of it has them.
        const QByteArray type = QIdentityProxyModel::data(index, nRole).toString().toUtf8();
        return QCoreApplication::translate("QFileDialog", type.constData());
    }
    if (index.column() == DATE_COLUMN) {
        return QLocale().toString(pFiles->lastModified(source), QLocale::ShortFormat);
    }
    return QIdentityProxyModel::data(index, nRole);
}

void FitDetailColumns(QFileDialog& dialog, const QFileSystemModel& files) {
    auto* pTree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (pTree == nullptr) {
        return;
    }
    QObject::connect(&files, &QFileSystemModel::directoryLoaded, &dialog, [&dialog, pTree] {
        if (!pTree->isVisible()) {
            return;
        }
        QHeaderView* pHeader = pTree->header();
        int nOthers = 0;
        for (int nColumn = 0; nColumn < pHeader->count(); ++nColumn) {
            pTree->resizeColumnToContents(nColumn);
            if (nColumn > 0 && !pHeader->isSectionHidden(nColumn)) {
                nOthers += pHeader->sectionSize(nColumn);
            }
        }
        const int nName = pHeader->sectionSize(0);
        const int nRoom = pTree->viewport()->width();
        const int nMissing = nName + nOthers - nRoom;
        // A view that is to grow gets its width once the window system has resized the dialog
        // (on X11 some time after the request); the name keeps its whole width meanwhile.
        pHeader->resizeSection(0, nMissing > 0 ? nName : nRoom - nOthers);
        const QScreen* pScreen = dialog.screen();
        if (nMissing <= 0 || pScreen == nullptr) {
            return;
        }
        const QRect screen = pScreen->availableGeometry();
        const QRect frame = dialog.frameGeometry();
        const int nFrame = frame.width() - dialog.width();
        const int nWidth =
            std::min(dialog.width() + nMissing, std::max(screen.width() - nFrame, dialog.width()));
        dialog.resize(nWidth, dialog.height());
        // Widened to the right; moved back left as far as the screen's right edge needs.
        const int nOver = frame.x() + nFrame + nWidth - (screen.x() + screen.width());
        if (nOver > 0) {
            dialog.move(std::max(screen.x(), frame.x() - nOver), frame.y());
        }
    });
}
