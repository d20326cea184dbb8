#pragma once

#include <QLineEdit>
#include <QValidator>

#include "store/gbk.h"

namespace morvel::forms {

// Cuts what is typed to the width of its field, in GBK bytes, so that a box shows what will be stored.
class WidthValidator : public QValidator {
public:
    WidthValidator(int width, QObject* parent) : QValidator(parent), width_(width) {}

    State validate(QString& text, int& cursor) const override {
        text = gbk::cut(text, width_);
        cursor = std::min(cursor, static_cast<int>(text.size()));
        return Acceptable;
    }

private:
    int width_;
};

// Gives the box a WidthValidator. Qt counts a text that its validator has cut as set rather than typed,
// so the box is marked modified again: a cut text is kept and saved like any other.
inline void cutToWidth(QLineEdit& box, int width) {
    box.setValidator(new WidthValidator(width, &box));
    QObject::connect(&box, &QLineEdit::textEdited, &box, [&box] { box.setModified(true); });
}

}  // namespace morvel::forms
