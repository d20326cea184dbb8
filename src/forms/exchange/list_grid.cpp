#include "forms/exchange/list_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <algorithm>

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
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A long note in the last column goes on in further lines of its row rather than ending in "…".
    setWordWrap(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Such a row may be taller than the list: the list scrolls by pixels, so that the row's end can be
    // reached.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    fitColumns();
}

void ListGrid::addRow(const QStringList& cells, Look look) {
    const int row = rowCount();
    insertRow(row);
    measures_.emplace_back();
    place(row, {cells, look});
    if (row == 0) {
        setCurrentCell(0, 0);
    }
    fit({row});
}

void ListGrid::setRows(const std::vector<Row>& rows) {
    const int count = static_cast<int>(rows.size());
    const bool wasEmpty = rowCount() == 0;
    setRowCount(count);
    measures_.resize(rows.size());
    std::vector<int> changed;
    for (int row = 0; row < count; ++row) {
        if (place(row, rows[row])) {
            changed.push_back(row);
        }
    }
    if (wasEmpty && count > 0) {
        setCurrentCell(0, 0);
    }
    fit(changed);
}

bool ListGrid::place(int row, const Row& content) {
    Measures& measures = measures_[row];
    measures.widths.resize(columnCount(), -1);
    measures.heights.resize(columnCount(), -1);
    measures.heightWidths.resize(columnCount(), -1);
    const bool ticks = content.look == Look::Ticked || content.look == Look::Unticked;
    bool changed = false;
    for (int column = 0; column < columnCount(); ++column) {
        const QString text = content.cells.value(column);
        QTableWidgetItem* cell = item(row, column);
        if (!cell) {
            cell = new QTableWidgetItem(text);
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (horizontalHeaderItem(column)->text().endsWith("数")) {
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            setItem(row, column, cell);
        } else if (cell->text() != text) {
            cell->setText(text);
        } else {
            cell = nullptr;
        }
        QTableWidgetItem& shown = *item(row, column);
        const QVariant ink = content.look != Look::Faulty  ? QVariant()
                             : column + 1 == columnCount() ? QVariant(QBrush(look::kAlert))
                                                           : QVariant(QBrush(look::kMutedInk));
        if (shown.data(Qt::ForegroundRole) != ink) {
            shown.setData(Qt::ForegroundRole, ink);
        }
        const QVariant tick = column != 0 || !ticks          ? QVariant()
                              : content.look == Look::Ticked ? QVariant(static_cast<int>(Qt::Checked))
                                                             : QVariant(static_cast<int>(Qt::Unchecked));
        // A tick takes room beside the text, whichever way it is turned; a colour takes none.
        const bool tickCame = shown.data(Qt::CheckStateRole).isValid() != tick.isValid();
        if (tickCame || shown.data(Qt::CheckStateRole) != tick) {
            shown.setData(Qt::CheckStateRole, tick);
        }
        if (cell || tickCame) {
            measures.widths[column] = -1;
            measures.heights[column] = -1;
            changed = true;
        }
    }
    if (changed) {
        measure(row);
    }
    return changed;
}

// The width of each cell on one line, as the headers would measure the cells to fit them, and of the note the
// longest piece between two places where a line may break.
void ListGrid::measure(int row) {
    // What the style sheet gives the list must be in its measures.
    ensurePolished();
    Measures& measures = measures_[row];
    const int last = columnCount() - 1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int column = 0; column < last; ++column) {
        if (measures.widths[column] < 0) {
            const QModelIndex index = model()->index(row, column);
            measures.widths[column] = itemDelegateForIndex(index)->sizeHint(option, index).width();
        }
    }
    if (measures.widths[last] < 0) {
        measures.widths[last] = 0;
        measures.longestWord =
            fontMetrics().boundingRect(QRect(0, 0, 1, 0), Qt::TextWordWrap, item(row, last)->text()).width();
    }
}

void ListGrid::fit(const std::vector<int>& changedRows) {
    if (fitColumns()) {
        for (int row = 0; row < rowCount(); ++row) {
            fitRow(row);
        }
        return;
    }
    for (const int row : changedRows) {
        fitRow(row);
    }
}

// Each column but the last is as wide as its widest cell on one line. The last column, which holds the notes,
// takes the width that the others leave; but never so little that a word of a note is cut at its edge, nor
// less than a quarter of the list, so that a long note does not make its row taller than the list by many
// times. The list then scrolls across to it. Whether a width changed.
bool ListGrid::fitColumns() {
    const int grid = showGrid() ? 1 : 0;
    const int last = columnCount() - 1;
    QHeaderView& header = *horizontalHeader();
    const auto bounded = [&](int width) {
        return std::clamp(width, header.minimumSectionSize(), header.maximumSectionSize());
    };
    bool changed = false;
    int others = 0;
    for (int column = 0; column < last; ++column) {
        int widest = -1;
        for (const Measures& measures : measures_) {
            widest = std::max(widest, measures.widths[column]);
        }
        const int width = bounded(std::max(widest < 0 ? -1 : widest + grid, header.sectionSizeHint(column)));
        if (width != columnWidth(column)) {
            header.resizeSection(column, width);
            changed = true;
        }
        others += width;
    }
    int longestWord = fontMetrics().horizontalAdvance(horizontalHeaderItem(last)->text());
    for (const Measures& measures : measures_) {
        longestWord = std::max(longestWord, measures.longestWord);
    }
    const int room = viewport()->width();
    const int width = std::max({room - others, longestWord + 2 * kItemPadding + look::kGap, room / 4});
    if (width != columnWidth(last)) {
        header.resizeSection(last, width);
        changed = true;
    }
    return changed;
}

// As tall as its tallest cell, whose text folds in the width of its column. A cell is measured again only
// where its text or its column's width changed.
void ListGrid::fitRow(int row) {
    Measures& measures = measures_[row];
    const int grid = showGrid() ? 1 : 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int tallest = verticalHeader()->sectionSizeHint(row);
    for (int column = 0; column < columnCount(); ++column) {
        const int width = columnWidth(column) - grid;
        if (measures.heights[column] < 0 || measures.heightWidths[column] != width) {
            const QModelIndex index = model()->index(row, column);
            option.rect = QRect(0, 0, width, std::max(rowHeight(row), 1));
            measures.heights[column] = itemDelegateForIndex(index)->sizeHint(option, index).height() + grid;
            measures.heightWidths[column] = width;
        }
        tallest = std::max(tallest, measures.heights[column]);
    }
    const QHeaderView& header = *verticalHeader();
    const int height = std::clamp(tallest, header.minimumSectionSize(), header.maximumSectionSize());
    if (height != rowHeight(row)) {
        setRowHeight(row, height);
    }
}

void ListGrid::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    fit({});
}

// Another font or style measures every cell anew.
void ListGrid::changeEvent(QEvent* event) {
    QTableWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange && event->type() != QEvent::StyleChange) {
        return;
    }
    std::vector<int> rows;
    for (int row = 0; row < rowCount(); ++row) {
        Measures& measures = measures_[row];
        std::ranges::fill(measures.widths, -1);
        std::ranges::fill(measures.heights, -1);
        measure(row);
        rows.push_back(row);
    }
    fit(rows);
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
