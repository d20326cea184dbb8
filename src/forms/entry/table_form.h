// The base of a table's chooser and entry form.
#pragma once

#include <QMap>

#include "forms/button_form.h"
#include "survey/table_def.h"

class QLineEdit;

namespace morvel::forms {

// The buttons of a table's forms, in the order of the function keys, from F2.
enum class TableButton {
    Calculator,
    Browse,
    NextUnit,
    Previous,
    Next,
    Save,
    CheckOrDiscard,
    Exit,
    FirstTable
};

// What a table's chooser and entry form have in common: the header boxes, the current-row display and the
// buttons.
class TableForm : public ButtonForm<TableButton> {
protected:
    using Button = TableButton;

    TableForm(Desk& desk, const survey::TableDef& table);

    // `codeControl`, if there is one, stands in the place of the code box.
    void addHeader(QWidget* codeControl = nullptr);
    void addButtons();

    // Whether F8 checks; otherwise it discards.
    bool hasCheck() const { return table_.hasSchools() || table_.population; }

    const survey::TableDef& table_;
    QMap<QString, QLineEdit*> boxes_;  // by header field
    QLineEdit* rowCodeBox_ = nullptr;  // these two are null without a current-row display
    QLineEdit* rowNameBox_ = nullptr;
};

}  // namespace morvel::forms
