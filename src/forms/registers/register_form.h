// The base of a register's chooser and editor.
#pragma once

#include "forms/button_form.h"
#include "survey/register_def.h"

namespace morvel::forms {

// The eight buttons of a register's forms.
enum class RegisterButton { Calculator, Browse, Next, Check, Print, Save, Discard, Exit };

// What a register's chooser and editor have in common: the caption and the buttons.
class RegisterForm : public ButtonForm<RegisterButton> {
protected:
    using Button = RegisterButton;

    RegisterForm(Desk& desk, const survey::RegisterDef& def);

    void addButtons();

    // Closes the form and removes the records that are stored under the deletion marker.
    void leaveAndPurge();

    const survey::RegisterDef& def_;
    const survey::TableDef& register_;
};

}  // namespace morvel::forms
