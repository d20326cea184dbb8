// A validator that keeps a text to the width of its field.
#pragma once

#include <QLineEdit>
#include <QValidator>

#include "forms/digit_box.h"
#include "store/gbk.h"

namespace morvel::forms {

// Cuts what is typed to the width of its field, in GBK bytes, so that a box shows what will be stored. In a
// box for codes, full-width figures are made ASCII first.
class WidthValidator : public QValidator {
public:
    enum class Holds { Text, Codes };

    WidthValidator(int width, QObject* parent, Holds holds = Holds::Text)
        : QValidator(parent), width_(width), holds_(holds) {}

    State validate(QString& text, int& cursor) const override {
        text = gbk::cut(holds_ == Holds::Codes ? asciiFigures(text) : text, width_);
        cursor = std::min(cursor, static_cast<int>(text.size()));
        return Acceptable;
    }

private:
    int width_;
    Holds holds_;
};

// Gives the box a WidthValidator. Qt counts a text that its validator has cut as set rather than typed,
// so the box is marked modified again: a cut text is kept and saved like any other.
inline void cutToWidth(QLineEdit& box, int width, WidthValidator::Holds holds = WidthValidator::Holds::Text) {
    box.setValidator(new WidthValidator(width, &box, holds));
    QObject::connect(&box, &QLineEdit::textEdited, &box, [&box] { box.setModified(true); });
}

}  // namespace morvel::forms
