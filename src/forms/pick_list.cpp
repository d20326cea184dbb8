/*
 * Reads what is picked from the widget's own state: the current row in mode One, the check boxes
 * in mode Many. No second copy is kept, so clicks, keys and tickAll() need not tell picked()
 * anything.
 */
#include "forms/pick_list.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

namespace morvel::forms {

PickList::PickList(const QStringList& entries, Mode mode) : mode_(mode) {
    ensurePolished();  // The entries are measured once, and must have their padding by then.
    setUniformItemSizes(entries.size() > 1000);
    addItems(entries);
    setCurrentRow(0);
    if (mode == Mode::Many) {
        // Setting a check state is also what gives an entry its box.
        tickAll(false);
    }
}

QList<int> PickList::picked() const {
    QList<int> positions;
    for (int row = 0; row < count(); ++row) {
        // Without a current row currentRow() is -1, which matches no row, and the result is empty.
        if (mode_ == Mode::Many ? item(row)->checkState() == Qt::Checked : row == currentRow()) {
            positions.append(row);
        }
    }
    return positions;
}

void PickList::tickAll(bool ticked) {
    for (int row = 0; row < count(); ++row) {
        item(row)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

QSize PickList::sizeHint() const {
    const int border = 2 * frameWidth();
    const int width = sizeHintForColumn(0) + verticalScrollBar()->sizeHint().width() + border;
    // Two entries still get the height of 4 rows; forty get that of 13, and the rest is scrolled
    // to.
    return {std::max(width, 460), std::clamp(count(), 4, 13) * std::max(sizeHintForRow(0), 24) + border};
}

void PickList::mousePressEvent(QMouseEvent* event) {
    QListWidgetItem* entry = itemAt(event->position().toPoint());
    if (mode_ == Mode::One || !entry) {
        QListWidget::mousePressEvent(event);
        return;
    }
    // The whole line is the target, not only its little box.
    setCurrentItem(entry);
    // The press is not passed on to QListWidget, which could toggle the box a second time.
    entry->setCheckState(entry->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

}  // namespace morvel::forms
