/*
 * Ties a combo to a watch, so that a pick from the list or leaving the combo looks the code up;
 * lookUp() then stores a registered code and leaves, or refuses it with a message. The main button
 * has to exist before the watch, which filters the buttons it finds when it is built.
 */
#include "forms/units/unit_picker.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "forms/units/leave_watch.h"
#include "forms/units/unit_combo.h"
#include "progs/entry/current_unit.h"

namespace morvel::forms {

UnitPicker::UnitPicker(Desk& desk, const QString& caption, const survey::TableDef& unitRegister)
    : Form(desk, caption), register_(unitRegister) {
    desk.session().xxflag1().set("deltab", store::Store::displayName(unitRegister.path));

    combo_ = new UnitCombo(*this, unitRegister);
    body().addWidget(new QLabel(QString("请选择%1代码").arg(unitRegister.noun())));
    body().addWidget(combo_);
    done_ = addMainButton("确定\\<Y", [this] {
        // A successful lookup has already left the form. After a refused one it is still open, and
        // this closes it without a pick.
        watch_->settle();
        if (isOpen()) {
            leave();
        }
    });

    watch_ = new LeaveWatch(*this, *combo_, [this] { lookUp(); });
    QPushButton* exit = addExitButton();
    bindKey(Qt::Key_Escape, exit);
    watch_->exempt(*exit);
    combo_->onEntered(
        [this] { combo_->setCode(entry::CurrentUnit(this->desk().session(), register_).lastPick()); });
    combo_->onPicked([this] { watch_->trigger(); });
}

void UnitPicker::lookUp() {
    const QString code = combo_->code();
    entry::CurrentUnit current(desk().session(), register_);
    if (!current.isRegistered(code)) {
        // The watch is running this lookup, so the combo's loss of focus here queues no second
        // one.
        done_->setFocus();
        desk().inform(notRegistered(register_));
        return;
    }
    desk().session().xxflag2().set("distcode", code);
    current.pick(code);
    leave();
}

QString notRegistered(const survey::TableDef& unitRegister) {
    if (unitRegister.family == survey::Family::Other) {
        return "您所设定的单位代码不存在，请在主管代码编辑中输入！";
    }
    return unitRegister.hasSchools() ? "您所设定的学校代码不存在，请在代码编辑中输入！"
                                     : "您所设定的单位代码不存在，请在代码编辑中输入！";
}

}  // namespace morvel::forms
