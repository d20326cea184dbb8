// A row of labelled fields.
#pragma once

#include <QWidget>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace morvel::forms {

// The controls above a grid, side by side, each under its label; they go on in further rows where the row is
// too narrow for them all.
class FieldRow : public QWidget {
public:
    FieldRow();

    // Controls that stretch share the width that the others leave.
    void add(const QString& label, QWidget* control, bool stretches = false);

    // A grey box that takes no input, wide enough for `digits` digits; it stretches if that is 0, and is then
    // never narrower than its text.
    QLineEdit* addDisplay(const QString& label, int digits = 0);

    // A box that takes up to `digits` digits and nothing else.
    QLineEdit* addDigitBox(const QString& label, int digits);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Field {
        QLabel* caption;
        QWidget* control;
        bool stretches;
        int leastWidth;
    };

    QLineEdit* addBox(const QString& label, QLineEdit* box, int digits);
    int widthOf(const Field& field) const;
    int widthFor(int perRow) const;  // of the fields, so many side by side
    void fit();
    void arrange();

    QGridLayout* layout_;
    std::vector<Field> fields_;
    int perRow_ = 0;  // 0: all in one
};

}  // namespace morvel::forms
