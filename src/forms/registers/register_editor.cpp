#include "forms/registers/register_editor.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "forms/field_row.h"
#include "forms/look.h"
#include "forms/registers/record_grid.h"
#include "forms/viewer/table_viewer.h"
#include "progs/entry/current_unit.h"
#include "store/error.h"

namespace morvel::forms {

RegisterEditor::RegisterEditor(Desk& desk, const survey::RegisterDef& def)
    : RegisterForm(desk, def),
      entry_(desk.session(), def, entry::CurrentUnit(desk.session(), register_).code()),
      grid_(new RecordGrid(def, RecordGrid::Use::Editor)) {
    addHeader();
    body().addWidget(grid_);
    addButtons();
    setTabOrder(&grid_->cell(static_cast<int>(def.columns.size()) - 1), buttons_[Button::Save]);
    if (register_.hasSchools()) {
        for (auto each = buttons_.cbegin(); each != buttons_.cend(); ++each) {
            bindKey(static_cast<Qt::Key>(Qt::Key_F2 + static_cast<int>(each.key())), each.value());
        }
    }
    enableMovingOn(!def.hasTables() || desk.session().xxflag1().logical("savecod1"));
    grid_->showEntry(entry_);
    grid_->onChanged([this](int column, const QString& text) { grid_->passTo(entry_, column, text); });
}

void RegisterEditor::addHeader() {
    auto* header = new FieldRow;
    body().addWidget(header);
    QLineEdit* codeBox = header->addDisplay(register_.headerOf(register_.codeField()), survey::kCodeLength);
    codeBox->setObjectName(register_.codeField());
    codeBox->setText(entry_.code());
    if (!register_.hasSchools()) {
        header->add({}, new QWidget, true);
        return;
    }
    QLineEdit* organisation = header->addDigitBox("机构代码(10位)", register_.textField("jgdm").width);
    organisation->setObjectName("jgdm");
    organisation->setText(entry_.organisationCode());
    connect(organisation, &QLineEdit::textChanged, this,
            [this](const QString& code) { entry_.setOrganisationCode(code); });
    header->add({}, look::hint("机构代码请向全国学校代码服务机构查询。"), true);
}

void RegisterEditor::enableMovingOn(bool enabled) {
    for (const Button button : {Button::Browse, Button::Next, Button::Check, Button::Print}) {
        buttons_[button]->setEnabled(enabled);
    }
}

void RegisterEditor::setSaveState(bool saved) {
    if (def_.hasTables()) {
        desk().session().xxflag1().setLogical("savecod1", saved);
    }
}

void RegisterEditor::press(Button button) {
    if (button == Button::Discard || button == Button::Exit) {
        goOn(button);
    } else if (!validate(button)) {
        return;
    } else if (button == Button::Save && def_.hasTables()) {
        entry_.isMarked() ? deleteUnit() : saveAndReplace();
    } else {
        // A school goes only after the question; a unit saved under the marker goes with the next purge.
        if (!entry_.isMarked() || !register_.hasSchools()) {
            entry_.save();
        }
        goOn(button);
    }
}

bool RegisterEditor::validate(Button button) {
    using Purpose = registers::RegisterEntry::Purpose;
    const QString refusal = entry_.validate(button == Button::Print ? Purpose::Print : Purpose::Save);
    grid_->showEntry(entry_);
    if (!refusal.isEmpty()) {
        desk().inform(refusal);
    }
    return refusal.isEmpty();
}

// The record is saved either way; with the push, in the same transaction.
void RegisterEditor::saveAndReplace() {
    if (!desk().ask(def_.question, Answer::Yes)) {
        entry_.save();
        enableMovingOn(true);
        return;
    }
    desk().note("正在置换,请稍候...");
    entry_.saveAndPush();
    sayDone("置换完成!", true, {}, [this] {
        setSaveState(true);
        leave();
        desk().run(register_.code + "b");
    });
}

void RegisterEditor::deleteUnit() {
    const bool confirmed =
        desk().confirm(register_.hasSchools() ? "在删除此学校代码的同时删除该校的全部数据。"
                                              : "在删除此单位代码的同时删除该单位的全部数据。",
                       Answer::Yes);
    if (!confirmed) {
        backToChooser();
        return;
    }
    desk().note("正在删除,请稍候...");
    entry_.erase();
    sayDone("删除完成!", def_.notesDeletion, "选择列表未能刷新：", [this] { backToChooser(); });
}

// What has been committed is said to be done, in the wait window if `noted`, even where what was to follow it
// fails: then a box says it, and the failure after it, over the form or menu that is left.
void RegisterEditor::sayDone(const QString& done, bool noted, const QString& failing,
                             const std::function<void()>& next) {
    try {
        next();
    } catch (const Error& error) {
        desk().note({});
        desk().warn(done + "\n\n" + failing + error.message());
        return;
    }
    desk().note(noted ? done : QString());
}

void RegisterEditor::goOn(Button button) {
    if (button == Button::Browse) {
        browse();
    } else if (button == Button::Next) {
        backToChooser();
    } else if (button == Button::Check) {
        leaveAndPurge();
        setSaveState(true);
        entry::CurrentUnit(desk().session(), register_).handToCheck(entry_.code(), register_.code + "b");
        desk().run("bchk" + register_.code, {true, false});
        desk().run("bxxerr1");
    } else if (button == Button::Print) {
        leaveAndPurge();
        desk().run(def_.preparer, {store::Store::displayName(register_.path)});
        desk().run("\\Morvel\\reports\\" + register_.kind->folder + "\\" + def_.layout, {QString("preview")});
    } else if (button == Button::Discard) {
        leaveAndPurge();
        setSaveState(false);
        desk().run(register_.code + "b");
    } else if (button == Button::Exit) {
        leaveAndPurge();
    }
}

void RegisterEditor::browse() {
    def_.hasTables() ? leave() : leaveAndPurge();
    setSaveState(true);
    const QString title = "浏览" + (register_.hasSchools() ? register_.label() : register_.code);
    browseFromForm(desk(), title, register_, entry_.code());
}

void RegisterEditor::backToChooser() {
    leaveAndPurge();
    entry::rebuildPickList(desk().session(), register_);
    desk().run(register_.code + "a");
}

}  // namespace morvel::forms
