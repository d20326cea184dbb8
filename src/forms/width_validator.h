// A validator that keeps a text to the width of its field.
#pragma once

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

}  // namespace morvel::forms
