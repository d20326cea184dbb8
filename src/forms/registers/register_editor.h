// The editor of a register record.
#pragma once

#include <optional>

#include "forms/registers/register_form.h"
#include "progs/registers/register_entry.h"

class QLineEdit;
class QTableView;

namespace morvel::forms {

class RecordGrid;
class RecordsModel;

// The form `<register>b`, in which the current unit's record is typed in, renamed or deleted. Where the
// register says so, a new unit once saved is shown among every record of the register, and the form then
// edits whichever of them is chosen there.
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

    void saveHere();
    void listRecords();
    void goTo(int row);
    bool isEdited() const;

    std::optional<registers::RegisterEntry> entry_;
    RecordGrid* grid_;
    QLineEdit* codeBox_ = nullptr;
    QTableView* records_ = nullptr;  // the list of every record; null until it is shown
    RecordsModel* listed_ = nullptr;
};

}  // namespace morvel::forms
