/*
 * RecordsModel answers the grid's requests for cells, headers and column groups from a record
 * list, and GroupHeader paints the groups as a band above the headers. TableViewer puts the two
 * together. Opening it fits the column widths to a sample of rows near the current one and then
 * scrolls that row to the top, so the current cell must be set first. showUnit() moves the current
 * cell and repeats both steps.
 */
#include "forms/viewer/table_viewer.h"

#include <QAbstractTableModel>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <ranges>

#include "forms/grid_roles.h"
#include "forms/look.h"
#include "store/gbk.h"
#include "survey/outside_table.h"
#include "survey/session.h"

namespace morvel::forms {
namespace {

// Fitting widths reads the text of this many rows at most, which keeps the cost of opening
// independent of the table's size.
constexpr int kMeasuredRows = 40;
constexpr int kCellPadding = 32;
constexpr int kBandPadding = 8;

// Of "x12", 12; 0 for a field that holds no data column.
int dataColumnOf(const QString& field) {
    bool number = false;
    // A name such as "xb" also starts with x, but its rest is no number, so it gives 0.
    const int column = field.startsWith('x') ? field.mid(1).toInt(&number) : 0;
    return number ? column : 0;
}

// A field as a clerk could have typed it: a figure that is no number, and what in a text is no GBK or a
// control character, show as "?", as a table from outside may have them.
QString shown(const store::RecordView& record, const store::Field& field) {
    if (field.isNumber()) {
        return survey::faultOfField(record, field).isEmpty() ? record.text(field) : "?";
    }
    return gbk::printable(record.text(field).replace(QChar::ReplacementCharacter, u'?'));
}

// Headers under a band that names the groups of columns, as the table's entry grid shows them.
class GroupHeader : public QHeaderView {
public:
    GroupHeader() : QHeaderView(Qt::Horizontal) {}

    QSize sizeHint() const override {
        QSize size = QHeaderView::sizeHint();
        // Makes room for the band; paintSection() then keeps the grouped headers out of it.
        size.rheight() += band();
        return size;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int column) const override {
        // A header without a group takes the full height, since paintEvent() draws no band above
        // it.
        QHeaderView::paintSection(painter, group(column).isEmpty() ? rect : rect.adjusted(0, band(), 0, 0),
                                  column);
    }

    void paintEvent(QPaintEvent* event) override {
        QHeaderView::paintEvent(event);
        QPainter painter(viewport());
        // Each pass takes one run of neighbours with the same group. For the groups A, A, none, B
        // the runs are columns 0 to 1, column 2, which is skipped, and column 3. A group that
        // comes back after a gap gets a second band.
        for (int first = 0, last = 0; band() > 0 && first < count(); first = last + 1) {
            for (last = first; last + 1 < count() && group(last + 1) == group(first);) {
                ++last;
            }
            if (group(first).isEmpty()) {
                continue;
            }
            QStyleOptionHeader option;
            initStyleOption(&option);
            // The left edge follows horizontal scrolling, while the width comes from positions
            // within the whole header. A run that begins left of the visible part thus keeps its
            // full width.
            option.rect = {sectionViewportPosition(first), 0,
                           sectionPosition(last) + sectionSize(last) - sectionPosition(first), band()};
            option.section = first;
            option.textAlignment = Qt::AlignCenter;
            option.text = group(first);
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        }
    }

private:
    QString group(int column) const {
        return model()->headerData(column, Qt::Horizontal, kGroupRole).toString();
    }

    // None where no column has a group.
    int band() const {
        // The header is put into the grid before the model is set, so its height may be asked for
        // while model() is still null.
        for (int column = 0; model() && column < count(); ++column) {
            if (!group(column).isEmpty()) {
                return fontMetrics().height() + kBandPadding;
            }
        }
        return 0;
    }
};

// The records of a table as rows, one column a field.
class RecordsModel : public QAbstractTableModel {
public:
    RecordsModel(const survey::TableDef& table, const store::RecordList& rows, QObject* parent)
        : QAbstractTableModel(parent),
          table_(table),
          rows_(rows),
          schema_(rows.schema() ? *rows.schema() : table.schema()) {}

    int rowCount(const QModelIndex& parent) const override {
        // A valid parent is a cell, and cells in a flat table have no children.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(schema_.fields().size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // Qt's copy key asks for the current cell, which a table without records lacks.
        if (!index.isValid() || index.row() >= rowCount({}) || index.column() >= columnCount({})) {
            return {};
        }
        const store::Field& field = schema_.fields()[index.column()];
        if (role == Qt::TextAlignmentRole) {
            return int(Qt::AlignVCenter | (field.isNumber() ? Qt::AlignRight : Qt::AlignLeft));
        }
        return role == Qt::DisplayRole ? shown(rows_[index.row()], field) : QVariant();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount({})) {
            return {};
        }
        const QString& field = schema_.fields()[section].name;
        if (role == kGroupRole) {
            const int column = dataColumnOf(field);
            // The range check matters because the records may bring their own schema: if the table
            // defines 20 data columns, a field "x21" gets no group instead of a lookup beyond the
            // last.
            return column >= 1 && column <= table_.columnCount() ? table_.gridGroupOf(column) : QString();
        }
        return role == Qt::DisplayRole ? table_.headerOf(field) : QVariant();
    }

private:
    // Held by reference, so the definition must outlive the model.
    const survey::TableDef& table_;
    store::RecordList rows_;
    // The schema that the records carry, or that of the definition if they carry none. It fixes
    // the columns, so it exists even without a single row.
    store::Schema schema_;
};

store::RecordList allRows(survey::Session& session, const survey::TableDef& table) {
    const store::Table records = session.open(table);
    // Only ordered() gives the order of codes that the binary search in showUnit() depends on.
    return table.family == survey::Family::Transcription ? records.stored() : records.ordered();
}

}  // namespace

TableViewer::TableViewer(Desk& desk, const QString& title, const survey::TableDef& table)
    : TableViewer(desk, title, table, allRows(desk.session(), table)) {}

TableViewer::TableViewer(Desk& desk, const QString& title, const survey::TableDef& table,
                         store::RecordList rows)
    : Form(desk, title, Size::Full),
      table_(table),
      rows_(std::move(rows)),
      grid_(new QTableView),
      note_(new QLabel) {
    grid_->setHorizontalHeader(new GroupHeader);
    look::dressList(*grid_);
    // The model keeps a record list of its own; rows_ stays here for the count and for showUnit().
    grid_->setModel(new RecordsModel(table, rows_, this));
    // Without records this index is invalid and there is no current cell, which fitColumns() and
    // data() both allow for.
    grid_->setCurrentIndex(grid_->model()->index(0, 0));
    body().addWidget(grid_);

    buttonRow().insertWidget(0, new QLabel(QString("共 %1 条记录").arg(rows_.size())));
    buttonRow().insertWidget(1, note_, 1);
    note_->setObjectName("note");
    note_->hide();
    bindKey(Qt::Key_Escape, addMainButton("退出\\<X", [this] {
                // The follow-up action comes after leave(), because it may bring up another form,
                // as browseFromForm() has it do.
                leave();
                closed_();
            }));
}

void TableViewer::addNote(const QString& text) {
    note_->setText(text);
    note_->show();
}

void TableViewer::showUnit(const QString& code) {
    const auto positions = std::views::iota(0, static_cast<int>(rows_.size()));
    const auto codeAt = [this](int position) { return rows_[position].text(table_.codeField()); };
    // A binary search over row positions, so only a few codes are read: about ten for 1000 rows.
    const auto first = std::ranges::lower_bound(positions, code, std::less<>(), codeAt);
    // lower_bound gives the first code that is not smaller, which may belong to another unit. With
    // the codes 11, 11, 13, a search for 12 stops at position 2, finds 13 there and leaves the
    // view as it was.
    if (first != positions.end() && codeAt(*first) == code) {
        grid_->setCurrentIndex(grid_->model()->index(*first, 0));
        // The widths were fitted to the rows around the former position, so they are measured
        // again here.
        opened();
    }
}

void TableViewer::opened() {
    fitColumns();
    grid_->scrollTo(grid_->currentIndex(), QAbstractItemView::PositionAtTop);
}

void TableViewer::fitColumns() {
    const QAbstractItemModel& model = *grid_->model();
    // With 100 rows and row 75 current, this is min(75, 60) = 60, so rows 60 to 99 are measured.
    // With fewer than 40 rows the difference is negative, and with no current cell the row is -1;
    // both start at 0.
    const int first = std::max(0, std::min(grid_->currentIndex().row(), model.rowCount() - kMeasuredRows));
    const int last = std::min(first + kMeasuredRows, model.rowCount());
    for (int column = 0; column < model.columnCount(); ++column) {
        int width = grid_->horizontalHeader()->sectionSizeHint(column);
        for (int row = first; row < last; ++row) {
            const QString text = model.index(row, column).data().toString();
            width = std::max(width, grid_->fontMetrics().horizontalAdvance(text) + kCellPadding);
        }
        grid_->setColumnWidth(column, width);
    }
    // A narrow table is spread over the window.
    const int spare = grid_->maximumViewportSize().width() - grid_->verticalScrollBar()->sizeHint().width() -
                      grid_->horizontalHeader()->length();
    // A spare width of 103 over 10 columns widens each by 10 and leaves 3 pixels unused. Without
    // columns the loop does not run, so there is no division by zero.
    for (int column = 0; spare > 0 && column < model.columnCount(); ++column) {
        grid_->setColumnWidth(column, grid_->columnWidth(column) + spare / model.columnCount());
    }
}

void browseFromForm(Desk& desk, const QString& title, const survey::TableDef& table, const QString& unit) {
    auto& viewer = desk.open<TableViewer>(title, table);
    viewer.setObjectName("browse");
    viewer.showUnit(unit);
    // The closure keeps references to the desk and the table definition, so both must still exist
    // when the viewer closes.
    viewer.onClosed([&desk, &table] { desk.run(table.code + "b"); });
}

}  // namespace morvel::forms
