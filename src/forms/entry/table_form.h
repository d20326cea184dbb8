// The base of a table's chooser and entry form.
#pragma once

#include <QMap>

#include "forms/form.h"
#include "survey/table_def.h"

class QLineEdit;

namespace morvel::forms {

// What a table's chooser and entry form have in common: the header boxes, the current-row display and the
// buttons.
class TableForm : public Form {
protected:
    // In the order of the function keys, from F2.
    enum class Button {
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

    TableForm(Desk& desk, const survey::TableDef& table);

    // `codeControl`, if there is one, stands in the place of the code box.
    void addHeader(QWidget* codeControl = nullptr);
    void addButtons();
    virtual void press(Button button) = 0;

    // Whether F8 checks; otherwise it discards.
    bool hasCheck() const { return table_.hasSchools() || table_.population; }

    const survey::TableDef& table_;
    QMap<QString, QLineEdit*> boxes_;  // by header field
    QLineEdit* rowCodeBox_ = nullptr;  // these two are null without a current-row display
    QLineEdit* rowNameBox_ = nullptr;
    QMap<Button, QPushButton*> buttons_;

private:
    void add(Button button, const QString& caption, const QString& tip);
};

}  // namespace morvel::forms
