#pragma once
// The file dialog's model and column fitting, for CQtWindow::DoFileDialog.

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

// The file dialog's list in the application's language throughout. Qt's file model writes sizes
// and dates in the desktop's locale (QLocale::system(), which Qt reads from LANG and LC_*) and
// names folders in words its catalogue lacks, beside labels in the application's; QLocale's
// default is the application's and leaves the C library's locale alone. Sizes keep Qt's powers of
// 1024, with the unit names the language has.
class CFileDetailsModel : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int nRole) const override;

  private:
    // The columns of Qt's file model: name, size, type, date.
    static constexpr int SIZE_COLUMN = 1;
    static constexpr int TYPE_COLUMN = 2;
    static constexpr int DATE_COLUMN = 3;
};

// Fits the detail view's columns to what they show each time a folder has been read, the name
// taking the room left over, and widens the dialog, as far as its screen allows, when they do not
// fit; Qt's own widths cut sizes, types and dates short.
void FitDetailColumns(QFileDialog& dialog, const QFileSystemModel& files);
