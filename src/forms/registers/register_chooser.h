// The chooser of a register.
#pragma once

#include <optional>

#include "forms/registers/register_form.h"

class QLineEdit;

namespace morvel::forms {

class LeaveWatch;
class UnitCombo;

// The form `<register>a`, in which the user picks the unit to edit or types the code of a new one.
class RegisterChooser : public RegisterForm {
public:
    RegisterChooser(Desk& desk, const survey::RegisterDef& def);

protected:
    void press(Button button) override;

private:
    void addHeader();
    void editPicked();
    void startAdding();
    void editTyped();
    void openEditor();

    UnitCombo* combo_;
    QLineEdit* codeBox_;
    QPushButton* edit_;
    LeaveWatch* watch_;
    std::optional<QString> refused_;  // the code that was refused last after Tab or Enter
};

}  // namespace morvel::forms
