// The message boxes that tell and ask the user.
#pragma once

#include <QString>

namespace morvel::forms {

enum class Answer { Yes, No, Cancel };

// Boxes titled "信息窗口". They return when the user has answered.
class Boxes {
public:
    virtual ~Boxes() = default;

    virtual void inform(const QString& text) = 0;
    virtual void warn(const QString& text, const QString& title = "信息窗口") = 0;
    // OK or Cancel; a preset of Yes makes OK the default.
    virtual bool confirm(const QString& text, Answer preset = Answer::Cancel) = 0;
    // Yes or No.
    virtual bool ask(const QString& text, Answer preset = Answer::No) = 0;
    // Yes, No or Cancel, No being the default.
    virtual Answer askOrCancel(const QString& text) = 0;
    // Keeps a text for the one box that follows the operation in hand. However often it is given, a text is
    // shown once, with the `item`s of all those calls listed under it.
    virtual void informAfterwards(const QString& text, const QString& item = {}) = 0;
};

}  // namespace morvel::forms
