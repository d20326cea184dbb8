// The base of a register's chooser and editor.
#pragma once

#include <QMap>

#include "forms/form.h"
#include "survey/register_def.h"

namespace morvel::forms {

// What a register's chooser and editor have in common: the caption and the eight buttons.
class RegisterForm : public Form {
protected:
    enum class Button { Calculator, Browse, Next, Check, Print, Save, Discard, Exit };

    RegisterForm(Desk& desk, const survey::RegisterDef& def);

    void addButtons();
    virtual void press(Button button) = 0;

    // Closes the form and removes the records that are stored under the deletion marker.
    void leaveAndPurge();

    const survey::RegisterDef& def_;
    const survey::TableDef& register_;
    QMap<Button, QPushButton*> buttons_;

private:
    void add(Button button, const QString& caption, const QString& tip);
};

}  // namespace morvel::forms
