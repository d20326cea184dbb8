// The form that picks a school or unit, and what it says of a code that is not registered.
#pragma once

#include "forms/form.h"

namespace morvel::survey {
struct TableDef;
}

namespace morvel::forms {

class LeaveWatch;
class UnitCombo;

// Lets the user pick a school or unit from the pick list. The pick becomes the current unit in xxflag1, and
// in xxdm1 the one to check (`chkxxdm`, `chkdist`) and to delete (`delxxdm`, `deldist`). Its exit, or Escape,
// leaves without a pick.
//
//     desk.open<UnitPicker>("删除一个单位", survey::table("pfj11"));
class UnitPicker : public Form {
public:
    UnitPicker(Desk& desk, const QString& caption, const survey::TableDef& unitRegister);

private:
    void lookUp();

    const survey::TableDef& register_;
    UnitCombo* combo_;
    QPushButton* done_;
    LeaveWatch* watch_;
};

// What a chooser or picker says of a code that the register lacks.
QString notRegistered(const survey::TableDef& unitRegister);

}  // namespace morvel::forms
