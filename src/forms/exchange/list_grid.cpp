#include "forms/exchange/list_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

#include "forms/look.h"

namespace morvel::forms {
namespace {

constexpr int kItemPadding = 5;

// Keeps a cell's own colour in the current row, so that a fault is red there too.
class ListCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style measures a tick box as narrower than it paints it. It folds a long text for the height of its
    // row in the cell's whole width, but paints it within the style sheet's padding of an item (5 px each
    // side), and so in more lines than the row has.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem painted = option;
        if (painted.rect.isValid()) {
            painted.rect.setWidth(painted.rect.width() - 2 * kItemPadding);
        }
        return QStyledItemDelegate::sizeHint(painted, index) + QSize(look::kGap, 0);
    }

    // A long note makes its row high, and the row's other cells, the tick among them, stand at its top, level
    // with the note's first line, where the style would centre them.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem ground = option;
        initStyleOption(&ground, index);
        const QWidget* view = option.widget;
        (view ? view->style() : QApplication::style())
            ->drawPrimitive(QStyle::PE_PanelItemViewItem, &ground, painter, view);
        QStyleOptionViewItem top = option;
        top.rect.setHeight(std::min(option.rect.height(), sizeHint(option, index).height()));
        QStyledItemDelegate::paint(painter, top, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->palette.setBrush(QPalette::HighlightedText, option->palette.text());
    }
};

}  // namespace

ListGrid::ListGrid(const QStringList& headers) : QTableWidget(0, static_cast<int>(headers.size())) {
    look::dressList(*this);
    setItemDelegate(new ListCell(this));
    setHorizontalHeaderLabels(headers);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(columnCount() - 1, QHeaderView::Fixed);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column + 1 < columnCount()) {
            fitLastColumn();
        }
    });
    // A long note in the last column goes on in further lines of its row rather than ending in "…".
    setWordWrap(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Such a row may be taller than the list: the list scrolls by pixels, so that the row's end can be
    // reached.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void ListGrid::addRow(const QStringList& cells, Look look) {
    const int row = rowCount();
    insertRow(row);
    for (int column = 0; column < cells.size(); ++column) {
        auto* cell = new QTableWidgetItem(cells[column]);
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (horizontalHeaderItem(column)->text().endsWith("数")) {
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (look == Look::Faulty) {
            cell->setForeground(column + 1 == cells.size() ? look::kAlert : look::kMutedInk);
        }
        setItem(row, column, cell);
    }
    if (look == Look::Ticked || look == Look::Unticked) {
        item(row, 0)->setCheckState(look == Look::Ticked ? Qt::Checked : Qt::Unchecked);
    }
    if (row == 0) {
        setCurrentCell(0, 0);
    }
    fitLastColumn();
}

void ListGrid::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    fitLastColumn();
}

// The last column, which holds the notes, takes the width that the others leave; but never so little that a
// word of a note is cut at its edge, nor less than a quarter of the list, so that a long note does not make
// its row taller than the list by many times. The list then scrolls across to it.
void ListGrid::fitLastColumn() {
    const int last = columnCount() - 1;
    int others = 0;
    for (int column = 0; column < last; ++column) {
        others += columnWidth(column);
    }
    int longestWord = fontMetrics().horizontalAdvance(horizontalHeaderItem(last)->text());
    for (int row = 0; row < rowCount(); ++row) {
        if (const QTableWidgetItem* cell = item(row, last)) {
            longestWord = std::max(
                longestWord,
                fontMetrics().boundingRect(QRect(0, 0, 1, 0), Qt::TextWordWrap, cell->text()).width());
        }
    }
    const int room = viewport()->width();
    const int width = std::max({room - others, longestWord + 2 * kItemPadding + look::kGap, room / 4});
    if (width != columnWidth(last)) {
        horizontalHeader()->resizeSection(last, width);
    }
}

bool ListGrid::isTicked(int row) const {
    return item(row, 0) && item(row, 0)->checkState() == Qt::Checked;
}

void ListGrid::mousePressEvent(QMouseEvent* event) {
    QTableWidget::mousePressEvent(event);
    const int row = rowAt(event->position().toPoint().y());
    tick(row, !isTicked(row));
}

void ListGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        tick(currentRow(), !isTicked(currentRow()));
    } else {
        QTableWidget::keyPressEvent(event);
    }
}

void ListGrid::tick(int row, bool ticked) {
    if (QTableWidgetItem* first = item(row, 0); first && first->data(Qt::CheckStateRole).isValid()) {
        first->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

}  // namespace morvel::forms
