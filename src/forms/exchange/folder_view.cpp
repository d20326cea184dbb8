/*
 * Lists the files of a folder in a grid, packages first, and opens the selected one in a table
 * viewer. Each file adds a grid row and a path at the same position, and that position is how a
 * selected row finds its file again. Viewing branches on the suffix: a package may first ask which
 * of its tables to show, while a loose table is opened directly and gets a note on values that
 * cannot be shown.
 */
#include "forms/exchange/folder_view.h"

#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "forms/exchange/list_grid.h"
#include "forms/pick.h"
#include "forms/viewer/table_viewer.h"
#include "progs/exchange/package.h"
#include "store/error.h"
#include "survey/outside_table.h"

namespace morvel::forms {
namespace {

bool hasSuffix(const QString& path, const char* suffix) {
    return path.endsWith(suffix, Qt::CaseInsensitive);
}

// What the reader of a package would refuse in a loose table, which the viewer shows as "?": the first, and
// how many there are.
QString faultsOf(const store::RecordList& records) {
    // Records without a schema have no fields to test and so yield no faults.
    const std::vector<store::Field> fields =
        records.schema() ? records.schema()->fields() : std::vector<store::Field>();
    QString first;
    int count = 0;
    for (std::size_t row = 0; row < records.size(); ++row) {
        for (const store::Field& field : fields) {
            // The count rises only for a real fault, and its old value is 0 just once, so the text
            // keeps the first fault while the loop counts on. With faults in the records at index
            // 1 and 4, the text names record 2 and the count ends at 2.
            if (const QString fault = survey::faultOfField(records[row], field);
                !fault.isEmpty() && count++ == 0) {
                first = QString("第 %1 条记录的 %2 %3").arg(row + 1).arg(field.name, fault);
            }
        }
    }
    return count == 0   ? QString()
           : count == 1 ? first + "，显示为“?”。"
                        : QString("有 %1 处显示为“?”，如%2。").arg(count).arg(first);
}

}  // namespace

FolderView::FolderView(Desk& desk, const QString& caption, const QString& folder)
    : Form(desk, caption, Size::Full),
      grid_(new ListGrid({"文件", "上报单位", "年度", "时间", "字节数", "内容"})) {
    for (const exchange::PackageFile& file : exchange::listPackages(desk.session(), folder)) {
        addFile(file);
    }
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        // Names ending in .zip are passed over, in upper case too, so that a package listed above
        // does not appear a second time.
        if (!hasSuffix(file.fileName(), ".zip")) {
            addFile({file.filePath()});
        }
    }
    body().addWidget(grid_);
    connect(grid_, &ListGrid::doubleClicked, this, guarded([this] { view(); }));

    // The count and the state of the view button come from `paths_`, so the files must have been
    // added by now.
    buttonRow().insertWidget(0, new QLabel(QString("共 %1 个文件").arg(paths_.size())));
    addMainButton("查看\\<V", [this] { view(); })->setEnabled(!paths_.isEmpty());
    bindKey(Qt::Key_Escape, addExitButton());
}

void FolderView::opened() {
    grid_->setFocus();
}

void FolderView::addFile(const exchange::PackageFile& file) {
    const QFileInfo info(file.path);
    // A package shows when it was made, turned into local time; a file without a manifest shows
    // when it was last modified.
    const QDateTime time = file.manifest ? file.manifest->made.toLocalTime() : info.lastModified();
    // The last cell starts out as the reason for refusal, empty if there is none; a manifest, or
    // the suffix of a loose table, replaces it with the contents.
    QStringList cells{exchange::readable(file.name()), "",          "", time.toString("yyyy-MM-dd HH:mm"),
                      QString::number(info.size()),    file.refusal};
    if (file.manifest) {
        cells[1] = (file.manifest->sender + ' ' + file.manifest->senderName).trimmed();
        cells[2] = file.manifest->year;
        cells[5] = file.manifest->contents();
    } else if (hasSuffix(file.path, ".dbf")) {
        const survey::TableDef* table = survey::findTable(file.path);
        cells[5] = table ? table->caption.simplified() : "数据表";
    }
    grid_->addRow(cells, file.refusal.isEmpty() ? ListGrid::Look::Plain : ListGrid::Look::Faulty);
    // This must stay paired with the row added above: view() uses the grid's row number as the
    // index into `paths_`.
    paths_ << file.path;
}

void FolderView::view() {
    grid_->setFocus();
    // A row outside the list gives an empty path, which has neither suffix and ends in the message
    // that only packages and tables can be viewed.
    const QString path = paths_.value(grid_->currentRow());
    // An error while reading a file becomes a message naming that file, and the list stays open
    // for another choice.
    try {
        if (hasSuffix(path, ".zip")) {
            viewPackage(path);
        } else if (hasSuffix(path, ".dbf")) {
            viewTable(path);
        } else {
            desk().inform("只能查看上报文件和数据表。");
        }
    } catch (const Error& error) {
        desk().inform(
            QString("无法查看 %1：%2").arg(exchange::readable(QFileInfo(path).fileName()), error.message()));
    }
}

void FolderView::viewPackage(const QString& path) {
    exchange::Package package(path, desk().session().root().path("temp"));
    const std::vector<exchange::Manifest::Entry>& tables = package.manifest().tables;
    QStringList captions;
    for (const exchange::Manifest::Entry& entry : tables) {
        captions << QString("%1（%2 条记录）").arg(entry.table->caption).arg(entry.records);
    }
    // A package with a single table opens it without asking. If the user picks nothing, no viewer
    // opens.
    const std::optional<int> picked =
        tables.size() == 1 ? 0
                           : pickOne(desk(), {QFileInfo(path).fileName(), "请选择要查看的表：", captions});
    if (picked) {
        const survey::TableDef& table = *tables[*picked].table;
        desk().open<TableViewer>(table.caption, table, package.table(table).stored());
    }
}

void FolderView::viewTable(const QString& path) {
    // A table that is none of the survey's is shown under its field names.
    static const survey::TableDef kUnknown;
    const survey::TableDef* table = survey::findTable(path);
    const QString name = QFileInfo(path).fileName();
    const store::RecordList records = store::Table::fromFile(path, {}, name).stored();
    // The stand-by definition is static, so the reference handed to the viewer stays valid after
    // this function returns.
    TableViewer& viewer = desk().open<TableViewer>(name, table ? *table : kUnknown, records);
    // The note is added only when a fault was found, so a table without faults opens with no
    // remark.
    if (const QString faults = faultsOf(records); !faults.isEmpty()) {
        viewer.addNote(faults);
    }
}

}  // namespace morvel::forms
