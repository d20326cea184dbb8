/*
 * Joins a unit's rows, the model over them and the grid into one form, and decides what each
 * button does to them. Typed figures go from the grid through the model into rows_, and the header
 * boxes are filled from rows_ as the cursor moves. A button first saves, unless it drops the
 * edits; a failed save keeps the form open. Every button but Save then closes the form, purges
 * empty rows and goes on to another form or program, in that order.
 */
#include "forms/entry/entry_form.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "forms/entry/figure_grid.h"
#include "forms/look.h"
#include "forms/viewer/table_viewer.h"
#include "forms/width_validator.h"
#include "progs/entry/current_unit.h"
#include "store/error.h"

namespace morvel::forms {

EntryForm::EntryForm(Desk& desk, const survey::TableDef& table)
    : TableForm(desk, table),
      rows_(desk.session(), table),
      model_(rows_),
      catalogue_(desk.session().catalogue()),
      grid_(new FigureGrid(desk, model_, table.form.frozenWidth)) {
    addHeader();
    body().addWidget(grid_);
    keepWhole(*grid_);
    addButtons();
    for (auto each = buttons_.cbegin(); each != buttons_.cend(); ++each) {
        // The keys follow the values of Button: value 0 gives F2 and value 3 gives F5. FirstTable
        // stands outside the row, at F12.
        const int key =
            each.key() == Button::FirstTable ? Qt::Key_F12 : Qt::Key_F2 + static_cast<int>(each.key());
        bindKey(static_cast<Qt::Key>(key), each.value());
    }
    connect(buttons_[Button::Calculator], &QPushButton::clicked, grid_, [this] { grid_->setFocus(); });
    arrangeFocus();
    showHeader(0);
    grid_->onCellFocused([this](const QModelIndex& cell) { showCurrentRow(cell); });
}

// The grid must go before the model that it shows.
EntryForm::~EntryForm() {
    // Left to its parent widget, the grid would be deleted only after the members, model_ and
    // rows_ among them.
    delete grid_;
}

void EntryForm::arrangeFocus() {
    QLineEdit* first = table_.form.editsAttribute ? boxes_["xxsx"] : rowCodeBox_;
    if (table_.form.editsAttribute) {
        first->setReadOnly(false);
        cutToWidth(*first, table_.textField("xxsx").width, WidthValidator::Holds::Codes);
    } else if (first) {
        // It takes typing, which nothing reads and the next data cell replaces; it stays grey.
        first->setReadOnly(false);
        look::setRole(*first, "scratch");
    }
    if (first) {
        first->setFocusPolicy(Qt::StrongFocus);
        first->setFocus();
        setTabOrder(first, grid_);
    }
    setTabOrder(grid_, buttons_[Button::Save]);
}

void EntryForm::showHeader(int row) {
    for (auto box = boxes_.cbegin(); box != boxes_.cend(); ++box) {
        // A box the user has typed in keeps its text while the cursor moves. setText() clears the
        // modified flag, so the other boxes go on following the row.
        if (!box.value()->isModified()) {
            box.value()->setText(rows_.text(row, box.key()));
            box.value()->setCursorPosition(0);
        }
    }
}

void EntryForm::showCurrentRow(const QModelIndex& cell) {
    if (cell.isValid()) {
        showHeader(cell.row());
    }
    if (!rowCodeBox_) {
        return;
    }
    // Unless the table shows the current row for all cells, only the last column does: with 10
    // columns, column 9. An invalid cell, sent when the focus leaves the grid, empties both boxes.
    const bool shown = cell.isValid() && (table_.form.currentRow == survey::FormOptions::CurrentRow::All ||
                                          cell.column() + 1 == model_.columnCount());
    const QString code = shown ? rows_.text(cell.row(), "bh") : QString();
    rowCodeBox_->setText(code);
    rowNameBox_->setText(shown ? catalogue_.rowName(table_, code).trimmed() : QString());
}

void EntryForm::press(Button button) {
    const bool dropsEdits = button == Button::Exit || (button == Button::CheckOrDiscard && !hasCheck());
    if (!dropsEdits && !save()) {
        return;
    }
    if (button == Button::Save) {
        // Saving resets the model, which leaves the grid without a current cell.
        grid_->goHome();
        grid_->setFocus();
        return;
    }
    // goOn() still reads rows_ after this, so the form object must live until press() returns.
    leave();
    entry::purgeEmptyRows(desk().session(), table_);
    goOn(button);
}

bool EntryForm::save() {
    // A figure still in the editing box is not yet in the model and would be missing from the
    // save.
    if (!grid_->finishTyping()) {
        return false;
    }
    try {
        if (table_.form.editsAttribute && boxes_["xxsx"]->isModified()) {
            rows_.setAttribute(boxes_["xxsx"]->text());
        }
        model_.save();
    } catch (const Error& error) {
        desk().inform("保存失败，已输入的数据仍在本表中。\n" + error.message());
        return false;
    }
    return true;
}

void EntryForm::goOn(Button button) {
    if (button == Button::Browse) {
        browseFromForm(desk(), table_.form.browseTitle, table_, rows_.unitCode());
    } else if (button == Button::NextUnit) {
        desk().run(table_.code + "a");
    } else if (button == Button::Previous) {
        desk().run(table_.form.previous);
    } else if (button == Button::Next) {
        desk().run(table_.form.next);
    } else if (button == Button::FirstTable) {
        desk().run(survey::tablesOf(*table_.kind, table_.family).front()->code + "a");
    } else if (button == Button::CheckOrDiscard) {
        hasCheck() ? check() : desk().run(table_.code + "b");
    }
}

void EntryForm::check() {
    // The unit is handed over before the check program runs.
    entry::CurrentUnit(desk().session(), survey::registerOf(table_))
        .handToCheck(rows_.unitCode(), table_.code + "b");
    desk().run("bchk" + table_.code,
               table_.population ? Args{store::Store::displayName(table_.path)} : Args{true, false});
    desk().run("bxxerr1");
}

}  // namespace morvel::forms
