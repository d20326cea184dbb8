// A row of labelled fields.
#pragma once

#include <QWidget>

class QGridLayout;
class QLineEdit;

namespace morvel::forms {

// The controls above a grid, side by side, each under its label.
class FieldRow : public QWidget {
public:
    FieldRow();

    // Controls that stretch share the width that the others leave.
    void add(const QString& label, QWidget* control, bool stretches = false);

    // A grey box that takes no input, wide enough for `digits` digits; it stretches if that is 0.
    QLineEdit* addDisplay(const QString& label, int digits = 0);

    // A box that takes up to `digits` digits and nothing else.
    QLineEdit* addDigitBox(const QString& label, int digits);

private:
    QLineEdit* addBox(const QString& label, QLineEdit* box, int digits);

    QGridLayout* layout_;
    int count_ = 0;
};

}  // namespace morvel::forms
