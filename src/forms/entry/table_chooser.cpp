/*
 * Shows a table's form with an empty, disabled grid and lets the user pick a unit in the combo. A
 * pick, or leaving the combo, goes through the leave watch to the look-up, which either refuses
 * the code with a message or records the unit, closes this form and runs the table's entry
 * program. At first the exit is the one enabled button; entering the combo disables it and a
 * refusal enables it again.
 */
#include "forms/entry/table_chooser.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStandardItemModel>

#include "forms/entry/figure_model.h"
#include "forms/entry/frozen_grid.h"
#include "forms/grid_roles.h"
#include "forms/look.h"
#include "forms/units/leave_watch.h"
#include "forms/units/unit_combo.h"
#include "forms/units/unit_picker.h"
#include "progs/entry/current_unit.h"
#include "reports/ruler.h"

namespace morvel::forms {
namespace {

QString either(const QString& own, const QString& usual) {
    return own.isEmpty() ? usual : own;
}

}  // namespace

// The order of the calls matters: addButtons() fills `buttons_`, which leaveOnlyExit() and the
// hand-over of the exit button to the watch then read. `register_` is declared before `combo_`, so
// it is bound by the time the combo is built from it.
TableChooser::TableChooser(Desk& desk, const survey::TableDef& table)
    : TableForm(desk, table), register_(survey::registerOf(table)), combo_(new UnitCombo(*this, register_)) {
    combo_->setColumnWidths(table.form.chooser.codeWidth.value_or(0),
                            table.form.chooser.nameWidth.value_or(0));
    addHeader(combo_);
    addBlankGrid();
    addButtons();
    leaveOnlyExit();

    watch_ = new LeaveWatch(*this, *combo_, [this] { lookUp(); });
    // With no unit to pick, the exit leaves by one click after the look-up's message, as by its key.
    watch_->passOn(*buttons_[Button::Exit]);
    combo_->onEntered([this] { offerLastPick(); });
    combo_->onPicked([this] { watch_->trigger(); });
}

void TableChooser::addBlankGrid() {
    const survey::ChooserOptions& own = table_.form.chooser;
    QStringList headers = gridFoldings(table_);
    for (int column = 1; column <= table_.columnCount(); ++column) {
        // Table columns count from 1 and follow the label columns in the list, so column 1 lands
        // at index kLabelColumns. A column without a heading of the chooser's own keeps the usual
        // one.
        QString& header = headers[kLabelColumns + column - 1];
        header = own.headers.value(column, header);
    }
    // The form is the model's parent, as the grid takes the model only by reference.
    auto* blankRow = new QStandardItemModel(1, static_cast<int>(headers.size()), this);
    for (int column = 0; column < headers.size(); ++column) {
        blankRow->setHeaderData(column, Qt::Horizontal, reports::shown(headers[column]));
        // Each heading is stored twice: the text as shown, and under this role the unconverted
        // folding. The group names below follow the same scheme.
        blankRow->setHeaderData(column, Qt::Horizontal, headers[column], kFoldingRole);
    }
    const QStringList groups = gridGroupFoldings(table_);
    for (int column = 0; column < groups.size(); ++column) {
        blankRow->setHeaderData(column, Qt::Horizontal, reports::shown(groups[column]), kGroupRole);
        blankRow->setHeaderData(column, Qt::Horizontal, groups[column], kGroupFoldingRole);
    }
    auto* grid = new FrozenGrid(*blankRow, own.frozenWidth.value_or(table_.form.frozenWidth));
    grid->setEnabled(false);
    body().addWidget(grid);
}

void TableChooser::leaveOnlyExit() {
    const survey::ChooserOptions& own = table_.form.chooser;
    QPushButton* exit = buttons_[Button::Exit];
    for (QPushButton* button : std::as_const(buttons_)) {
        button->setEnabled(button == exit);
    }
    const bool schools = table_.hasSchools();
    exit->setText(look::withAccessKey(either(own.exitCaption, schools ? " 退出\\<X" : "退出\\<X")));
    // With schools the tip set by addButtons() stays, unless the chooser has one of its own.
    exit->setToolTip(either(own.exitTip, schools ? exit->toolTip() : "不保存退出本表，功能键ALT+X"));
    if (!own.nextCaption.isEmpty()) {
        buttons_[Button::Next]->setText(look::withAccessKey(own.nextCaption));
    }
}

// Runs when the combo is entered. The exit stays disabled from here until refuse() enables it, and
// a population table gets no earlier pick offered.
void TableChooser::offerLastPick() {
    buttons_[Button::Exit]->setEnabled(false);
    if (!table_.population) {
        combo_->setCode(entry::CurrentUnit(desk().session(), register_).lastPick());
    }
}

// The code must be in the register before anything is stored or closed, so a refusal leaves the
// form open and the last pick as it was. On success the unit is recorded first, because the
// program run at the end is given only its name: a table with code "k1" runs "k1b".
void TableChooser::lookUp() {
    const QString code = combo_->code();
    entry::CurrentUnit current(desk().session(), register_);
    if (!current.isRegistered(code)) {
        const QString own = table_.form.chooser.notFound;
        // Only a population table has a separate message for an empty code; elsewhere an empty
        // code that is not registered gets the same answer as an unknown one.
        refuse(table_.population && code.isEmpty() ? "请选择单位代码！"
                                                   : either(own, notRegistered(register_)));
        return;
    }
    if (table_.population) {
        current.remember(code, {"sxcode"});
    } else {
        current.pick(code);
    }
    close();
    desk().run(table_.code + "b");
}

// The form has no close box, so a user whose units are all gone needs the exit button back.
void TableChooser::refuse(const QString& message) {
    // Enabling comes first, since a disabled button cannot take the focus.
    buttons_[Button::Exit]->setEnabled(true);
    buttons_[Button::Exit]->setFocus();
    desk().inform(message);
}

void TableChooser::press(Button) {
    watch_->settle();
    // The look-up closes the form itself when it succeeds, so the form is closed here only if it
    // is still open.
    if (isOpen()) {
        close();
    }
}

void TableChooser::keyPressEvent(QKeyEvent* event) {
    using F9 = survey::ChooserOptions::F9;
    // Without a setting, F9 follows the exit button's state for tables with schools and does
    // nothing for the others. An F9 that may not exit is swallowed, not handed to the base class.
    const F9 exits = table_.form.chooser.f9.value_or(table_.hasSchools() ? F9::Enabled : F9::Never);
    if (event->key() != Qt::Key_F9) {
        TableForm::keyPressEvent(event);
    } else if (exits == F9::Always || (exits == F9::Enabled && buttons_[Button::Exit]->isEnabled())) {
        desk().guard([this] { close(); });
    }
}

void TableChooser::close() {
    // The look-up, the exit button and F9 all end here, so the purge of empty rows happens
    // whichever way the form is left, and before the entry program starts.
    leave();
    entry::purgeEmptyRows(desk().session(), table_);
}

}  // namespace morvel::forms
