#include "forms/field_row.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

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
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FieldRow::add(const QString& label, QWidget* control, bool stretches) {
    QLabel* caption = look::hint(label);
    caption->setWordWrap(false);
    layout_->addWidget(caption, 0, count_);
    layout_->addWidget(control, 1, count_);
    layout_->setColumnStretch(count_++, stretches);
    caption->setBuddy(control);
}

QLineEdit* FieldRow::addBox(const QString& label, QLineEdit* box, int digits) {
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout_->setColumnMinimumWidth(count_,
                                   fontMetrics().horizontalAdvance(QString(digits, '0')) + kBoxPadding);
    add(label, box, digits == 0);
    return box;
}

QLineEdit* FieldRow::addDisplay(const QString& label, int digits) {
    QLineEdit* box = addBox(label, new QLineEdit, digits);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QLineEdit* FieldRow::addDigitBox(const QString& label, int digits) {
    return addBox(label, digitBox(digits), digits);
}

}  // namespace morvel::forms
