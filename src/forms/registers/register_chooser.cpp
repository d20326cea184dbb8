/*
 * Offers two ways to the editor. A code picked in the combo goes through editPicked and a code
 * typed into the digit box through editTyped; each hands the code to the current unit and ends in
 * openEditor, which closes this form and runs the register's "b" form. The digit box stays
 * disabled until startAdding enables it and disables the picking side, and editTyped is the action
 * given to the watch on that box. The grid only shows the columns, as no entry is ever put into it
 * here.
 */
#include "forms/registers/register_chooser.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "forms/field_row.h"
#include "forms/registers/record_grid.h"
#include "forms/units/leave_watch.h"
#include "forms/units/unit_combo.h"
#include "progs/entry/current_unit.h"
#include "progs/registers/new_code.h"

namespace morvel::forms {
namespace {

constexpr int kCodeColumnWidth = 72;

}  // namespace

RegisterChooser::RegisterChooser(Desk& desk, const survey::RegisterDef& def) : RegisterForm(desk, def) {
    addHeader();
    auto* grid = new RecordGrid(def, RecordGrid::Use::Chooser);
    for (int column = 0; column < std::ssize(def.columns); ++column) {
        grid->cell(column).setEnabled(def.chooserOpenLists && !def.chooserPlain &&
                                      def.columns[column].isList());
    }
    body().addWidget(grid);
    addButtons();
    QPushButton* exit = buttons_[Button::Exit];
    // Exit alone stays usable among the register's buttons, since the others act on a record and
    // none is loaded here.
    for (QPushButton* button : std::as_const(buttons_)) {
        button->setEnabled(button == exit);
    }
    setTabOrder(combo_, exit);
    combo_->setFocus();

    watch_ = new LeaveWatch(*this, *codeBox_, [this] { editTyped(); });
    combo_->onEntered([exit] { exit->setEnabled(false); });
    combo_->onPicked([this] { edit_->setFocus(); });
}

void RegisterChooser::addHeader() {
    const QString noun = register_.noun();
    auto* header = new FieldRow;
    body().addWidget(header);
    const auto place = [&](QPushButton* button, const QString& tip) {
        buttonRow().removeWidget(button);
        button->setToolTip(tip);
        header->add({}, button);
    };

    combo_ = new UnitCombo(*this, register_);
    combo_->setColumnWidths(kCodeColumnWidth, def_.chooserNameWidth);
    header->add(QString("选择%1代码").arg(noun), combo_, true);
    edit_ = addMainButton("进入编辑\\<E", [this] { editPicked(); });
    place(edit_, "从组合框中选择学校后，点击此按钮");
    place(addButton(QString("添加%1\\<A").arg(noun), [this] { startAdding(); }),
          "若组合框中没有你要选择的学校时，点击此按钮");
    codeBox_ = header->addDigitBox(QString("输入%1代码").arg(noun), survey::kCodeLength);
    codeBox_->setObjectName(register_.codeField());
    codeBox_->setEnabled(false);
    if (register_.hasSchools()) {
        header->addDisplay("机构代码", register_.textField("jgdm").width);
    }
}

void RegisterChooser::editPicked() {
    const QString noun = register_.noun();
    // The trimming makes a code of blanks count as empty, so that it gets the first message and
    // not the one about an incomplete code.
    const QString code = combo_->code().trimmed();
    if (code.isEmpty()) {
        desk().inform(QString("%1代码为空，请重新选择或按《添加%1》按钮后输入%1代码！").arg(noun));
    } else if (code.size() < survey::kCodeLength) {
        desk().inform(QString("%1代码不完整，请补充！").arg(noun));
    } else {
        entry::CurrentUnit(desk().session(), register_).pick(code, def_.chooserBlanks);
        openEditor();
    }
}

void RegisterChooser::startAdding() {
    // Settling may already open the editor and close this form, hence the check of isOpen before
    // the widgets are touched.
    watch_->settle();
    if (!isOpen()) {
        return;
    }
    // Only the first press copies the combo's code. On a later one the box is already enabled and
    // keeps what was typed.
    if (!codeBox_->isEnabled()) {
        codeBox_->setText(combo_->code());
    }
    codeBox_->setEnabled(true);
    codeBox_->setFocus();
    codeBox_->selectAll();
    combo_->setEnabled(false);
    edit_->setEnabled(false);
    buttons_[Button::Exit]->setEnabled(true);
}

void RegisterChooser::editTyped() {
    const QString code = codeBox_->text();
    if (const QString refusal = registers::refusalOfNewCode(desk().session(), register_, code);
        !refusal.isEmpty()) {
        desk().inform(refusal);
        // Tab and Enter went on from a code that is to be mended, so the next digits belong to the box. A
        // click went where the user wanted, and a second one goes through.
        if (watch_->leftByKey()) {
            codeBox_->setFocus();
            refused_ = code;
        }
        return;
    }
    entry::CurrentUnit(desk().session(), register_).set(code, def_.chooserBlanks);
    openEditor();
}

void RegisterChooser::openEditor() {
    // The editor reads this flag when it is built, and with false it keeps its moving-on buttons
    // disabled until the unit is saved.
    if (def_.hasTables()) {
        desk().session().xxflag1().setLogical("savecod1", false);
    }
    leave();
    desk().run(register_.code + "b");
}

void RegisterChooser::press(Button) {
    // Nor does the exit's key have to get past the same refusal twice.
    const bool refusedAlready = refused_ == codeBox_->text();
    // Before the first refusal `refused_` holds no value and equals no text, not even an empty
    // one, so the watch is asked. Once a code was refused after Tab or Enter and still stands in
    // the box, the form closes without asking again.
    if (refusedAlready || !watch_->settle()) {
        def_.chooserPurges ? leaveAndPurge() : leave();
    }
}

}  // namespace morvel::forms
