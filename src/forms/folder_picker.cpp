/*
 * Runs Qt's own folder dialog modally and hands back the first path selected. Everything is set up
 * before the dialog runs: a proxy model rewrites the date column, then the columns and panes are
 * sized through the dialog's child views, each of which is adjusted only if it is found.
 */
#include "forms/folder_picker.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QSplitter>
#include <QTreeView>

namespace morvel::forms {
namespace {

constexpr int kDateColumn = 3;
constexpr int kWidth = 860;
constexpr int kHeight = 520;
constexpr int kPlacesMargin = 12;

// Qt writes the dates of its file list in the system's language; the forms' own is Chinese.
class ChineseDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == kDateColumn) {
            // lastModified() expects an index of the file model itself, so the proxy's index is
            // mapped back first.
            const QDateTime modified = files->lastModified(mapToSource(index));
            return QLocale().toString(modified, QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

QString pickFolder(QWidget* parent, const QString& title, const QString& label, const QString& start) {
    QFileDialog dialog(parent, title, start);
    // A desktop's own picker would speak the system's language.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setLabelText(QFileDialog::FileName, label);
    dialog.setProxyModel(new ChineseDates(&dialog));
    dialog.resize(kWidth, kHeight);
    if (auto* list = dialog.findChild<QTreeView*>()) {
        list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Follows the call for all columns, which would otherwise overwrite the stretch of column
        // 0.
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    auto* places = dialog.findChild<QListView*>("sidebar");
    if (auto* panes = dialog.findChild<QSplitter*>(); places && panes) {
        // A list 150 wide with a frame of 1 asks for 150 + 2 + 12 = 164. The splitter takes sizes
        // as proportions where they do not add up to its width.
        panes->setSizes({places->sizeHintForColumn(0) + 2 * places->frameWidth() + kPlacesMargin, kWidth});
    }
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

}  // namespace morvel::forms
