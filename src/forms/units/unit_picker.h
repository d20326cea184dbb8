#pragma once

#include "forms/form.h"

namespace morvel::survey {
struct TableDef;
}

namespace morvel::forms {

class LeaveWatch;
class UnitCombo;

/// Lets the user pick a school or unit from the pick list. The pick becomes the current unit in xxflag1, and
/// in xxdm1 the one to check (`chkxxdm`, `chkdist`) and to delete (`delxxdm`, `deldist`).
///
///     modules.add("deldist", [](Desk& desk, const Args& args) {
///         desk.open<UnitPicker>("删除一个单位", survey::table(args.text(0)));
///     });
class UnitPicker : public Form {
public:
    /// Gets the code once it is recorded and the form has closed.
    using Picked = std::function<void(const QString& code)>;

    UnitPicker(Desk& desk, const QString& caption, const survey::TableDef& unitRegister, Picked picked = {});

private:
    void lookUp();

    const survey::TableDef& register_;
    Picked picked_;
    UnitCombo* combo_;
    QPushButton* done_;
    LeaveWatch* watch_;
};

/// What a chooser or picker says of a code that the register lacks.
QString notRegistered(const survey::TableDef& unitRegister);

}  // namespace morvel::forms
