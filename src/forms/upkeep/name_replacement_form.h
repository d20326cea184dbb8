// The form that replaces the name of a school or unit.
#pragma once

#include <memory>

#include "forms/form.h"
#include "progs/registers/register_entry.h"

namespace morvel::forms {

class RecordGrid;
class UnitCombo;

// Changes the name and attributes of a school or unit from the pick list, in the register and in all its
// rows at once. With nothing changed it brings the rows into line with the register.
class NameReplacementForm : public Form {
public:
    NameReplacementForm(Desk& desk, const QString& caption, const survey::TableDef& unitRegister);

private:
    void load();
    void replace();

    survey::RegisterDef def_;                          // with only those columns that the tables copy
    std::unique_ptr<registers::RegisterEntry> entry_;  // of a blank code while none is chosen
    UnitCombo* combo_;
    RecordGrid* grid_;
};

}  // namespace morvel::forms
