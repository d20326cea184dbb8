/*
 * Lays out captioned fields in a grid, each caption above its control, and folds them into more
 * rows when the width runs short. Adding a field arranges the grid at once; a resize, or a new
 * text in a display of open length, goes through fit(), which arranges again only if the number of
 * fields per row changes. perRow_ carries that number between the two, with 0 for all in one row.
 */
#include "forms/field_row.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "forms/digit_box.h"
#include "forms/look.h"

namespace morvel::forms {
namespace {

constexpr int kBoxPadding = 28;

}  // namespace

FieldRow::FieldRow() : layout_(new QGridLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setHorizontalSpacing(look::kGap);
    layout_->setVerticalSpacing(2);
    // The row may be narrower than its fields side by side: it then puts them in more rows.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FieldRow::add(const QString& label, QWidget* control, bool stretches) {
    QLabel* caption = look::hint(label);
    caption->setWordWrap(false);
    caption->setBuddy(control);
    fields_.push_back({caption, control, stretches, 0});
    arrange();
}

QLineEdit* FieldRow::addBox(const QString& label, QLineEdit* box, int digits) {
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    add(label, box, digits == 0);
    // add() has already arranged the field with a least width of 0, so the grid is arranged again
    // once the real one is known. The box's Ignored policy gives the layout no width of its own;
    // the column's minimum keeps it open.
    fields_.back().leastWidth = fontMetrics().horizontalAdvance(QString(digits, '0')) + kBoxPadding;
    arrange();
    return box;
}

QLineEdit* FieldRow::addDisplay(const QString& label, int digits) {
    QLineEdit* box = addBox(label, new QLineEdit, digits);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    if (digits == 0) {
        // A display without a digit count follows its text: a longer one raises the minimum that
        // widthOf() reads, and may fold the row.
        connect(box, &QLineEdit::textChanged, this, [this, box](const QString& text) {
            box->setMinimumWidth(box->fontMetrics().horizontalAdvance(text) + kBoxPadding);
            fit();
        });
    }
    return box;
}

QLineEdit* FieldRow::addDigitBox(const QString& label, int digits) {
    return addBox(label, digitBox(digits), digits);
}

QSize FieldRow::minimumSizeHint() const {
    return {widthFor(1), layout_->minimumSize().height()};
}

void FieldRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit();
}

int FieldRow::widthOf(const Field& field) const {
    return std::max({field.caption->sizeHint().width(), field.control->minimumWidth(),
                     field.control->minimumSizeHint().width(), field.leastWidth});
}

// A column is as wide as its widest field. Fields of 100, 60, 80 and 120 px, two per row, make
// columns of 100 and 120, so 220 px and one gap.
int FieldRow::widthFor(int perRow) const {
    std::vector<int> columns(perRow);
    for (std::size_t at = 0; at < fields_.size(); ++at) {
        columns[at % perRow] = std::max(columns[at % perRow], widthOf(fields_[at]));
    }
    int width = layout_->horizontalSpacing() * (perRow - 1);
    for (const int column : columns) {
        width += column;
    }
    return width;
}

// As many side by side as the width holds.
void FieldRow::fit() {
    int perRow = static_cast<int>(fields_.size());
    while (perRow > 1 && widthFor(perRow) > width()) {
        --perRow;
    }
    // Stored as 0, "all in one row" stays true when another field is added.
    if (perRow == static_cast<int>(fields_.size())) {
        perRow = 0;
    }
    if (perRow != perRow_) {
        perRow_ = perRow;
        arrange();
    }
}

void FieldRow::arrange() {
    // The grid keeps columns it no longer uses, and their old stretch and minimum width would
    // still take room.
    for (int column = 0; column < layout_->columnCount(); ++column) {
        layout_->setColumnStretch(column, 0);
        layout_->setColumnMinimumWidth(column, 0);
    }
    const int perRow = perRow_ > 0 ? perRow_ : static_cast<int>(fields_.size());
    for (std::size_t at = 0; at < fields_.size(); ++at) {
        const Field& field = fields_[at];
        // Each row of fields takes two grid rows: with three per row, the field at 5 has its
        // caption in row 2, column 2, and its control in row 3.
        const int row = static_cast<int>(at) / perRow * 2;
        const int column = static_cast<int>(at) % perRow;
        layout_->removeWidget(field.caption);
        layout_->removeWidget(field.control);
        layout_->addWidget(field.caption, row, column);
        layout_->addWidget(field.control, row + 1, column);
        if (field.stretches) {
            layout_->setColumnStretch(column, 1);
        }
        layout_->setColumnMinimumWidth(column,
                                       std::max(layout_->columnMinimumWidth(column), field.leastWidth));
    }
    updateGeometry();
}

}  // namespace morvel::forms
