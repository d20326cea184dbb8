/*
 * Supplies the buttons and the closing step that a register's chooser and editor share. A derived
 * constructor calls addButtons itself, after placing its own content, and may look into `buttons_`
 * only from then on.
 */
#include "forms/registers/register_form.h"

#include <QPushButton>

#include "forms/calculator.h"
#include "progs/registers/register_entry.h"

namespace morvel::forms {

RegisterForm::RegisterForm(Desk& desk, const survey::RegisterDef& def)
    : ButtonForm(desk, def.caption), def_(def), register_(*def.table) {
    offerEditMenu();
}

void RegisterForm::addButtons() {
    buttons_[Button::Calculator] = addCalculatorButton(*this);
    buttons_[Button::Calculator]->setToolTip(def_.calculatorTip);
    add(Button::Browse, "浏览\\<B", "保存并浏览表中全部数据，功能键ALT+B");
    if (register_.hasSchools()) {
        add(Button::Next, "下一所\\<N", "保存，进入下一所学校，功能键ALT+N");
    } else {
        add(Button::Next, "下一个\\<N", "保存，进入下一个单位，功能键ALT+N");
    }
    add(Button::Check, "代码校验\\<T", "保存并进行代码校验，功能键ALT+T");
    add(Button::Print, "代码打印\\<P", "保存并预览打印代码，功能键ALT+P");
    // The editor's press tests the same hasTables, so the caption promises the replacement just
    // where it is offered.
    add(Button::Save, def_.hasTables() ? "保存置换\\<S" : "保存\\<S", def_.saveTip);
    add(Button::Discard, "作废\\<C", "作废本次输入或修改，重新输入，功能键ALT+C");
    add(Button::Exit, "退出\\<X", "退出本表，功能键ALT+X");
}

void RegisterForm::leaveAndPurge() {
    leave();
    registers::purgeMarked(desk().session(), register_);
}

}  // namespace morvel::forms
