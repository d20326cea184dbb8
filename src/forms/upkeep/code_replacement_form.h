// The form that replaces codes.
#pragma once

#include "forms/form.h"

class QLineEdit;

namespace morvel::survey {
struct TableDef;
}

namespace morvel::forms {

// Replaces a code, or the leading digits of many, in a register and all tables under it. After a refusal or
// Cancel it stays open with what was typed.
class CodeReplacementForm : public Form {
public:
    enum class Old { Picked, Typed, Prefix };  // how the user says what is to be replaced

    CodeReplacementForm(Desk& desk, const QString& caption, const survey::TableDef& unitRegister, Old old);

private:
    QWidget* makeOldControl(int digits);
    void replace();

    const survey::TableDef& register_;
    Old old_;
    std::function<QString()> oldCode_;
    QLineEdit* newCode_;
};

}  // namespace morvel::forms
