// A box for digits alone.
#pragma once

#include <QRegularExpressionValidator>

class QLineEdit;

namespace morvel::forms {

// A Chinese input method in its full-width mode types "４２" and "－３．５". Wherever a figure or a code is
// typed, those are the ASCII digits, signs and point; everything else is left as it is.
QString asciiFigures(QString typed);

// Takes what matches its pattern once the full-width figures in it are made ASCII.
class FigureValidator : public QRegularExpressionValidator {
public:
    FigureValidator(const QRegularExpression& pattern, QObject* parent)
        : QRegularExpressionValidator(pattern, parent) {}

    State validate(QString& text, int& cursor) const override {
        text = asciiFigures(text);
        return QRegularExpressionValidator::validate(text, cursor);
    }
};

// A box that takes up to `digits` digits and nothing else.
QLineEdit* digitBox(int digits);

}  // namespace morvel::forms
