// The editor of a register record.
#pragma once

#include "forms/registers/register_form.h"
#include "progs/registers/register_entry.h"

namespace morvel::forms {

class RecordGrid;

// The form `<register>b`, in which the current unit's record is typed in, renamed or deleted.
class RegisterEditor : public RegisterForm {
public:
    RegisterEditor(Desk& desk, const survey::RegisterDef& def);

protected:
    void press(Button button) override;

private:
    void addHeader();
    void enableMovingOn(bool enabled);
    void setSaveState(bool saved);

    bool validate(Button button);
    void saveAndReplace();
    void deleteUnit();
    void sayDone(const QString& done, bool noted, const QString& failing, const std::function<void()>& next);
    void goOn(Button button);
    void browse();
    void backToChooser();

    registers::RegisterEntry entry_;
    RecordGrid* grid_;
};

}  // namespace morvel::forms
