// The chooser of a table, which opens its entry form for a unit.
#pragma once

#include "forms/entry/table_form.h"

namespace morvel::forms {

class LeaveWatch;
class UnitCombo;

// The form `<table>a`: the entry form, disabled, with a combo in which the user picks the unit to open it
// for.
class TableChooser : public TableForm {
public:
    TableChooser(Desk& desk, const survey::TableDef& table);

protected:
    void press(Button button) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addBlankGrid();
    void leaveOnlyExit();
    void offerLastPick();
    void lookUp();
    void refuse(const QString& message);
    void close();

    const survey::TableDef& register_;
    UnitCombo* combo_;
    LeaveWatch* watch_;
};

}  // namespace morvel::forms
