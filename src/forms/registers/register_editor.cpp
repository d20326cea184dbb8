/*
 * Edits one register entry, held in `entry_`; the grid and the boxes of the header pass each
 * change on to it. A button goes through press, which validates, saves and then lets goOn leave
 * for the next form, except that Discard and Exit skip the first two and that Save in a register
 * with tables goes to saveAndReplace or deleteUnit. The session flag `savecod1` carries over to
 * the next editor whether its moving-on buttons start enabled. Where the list of records is shown,
 * choosing a row makes goTo replace `entry_` in place, so the handlers must reach the entry
 * through the member and keep no reference to it.
 */
#include "forms/registers/register_editor.h"

#include <QAbstractTableModel>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "forms/field_row.h"
#include "forms/look.h"
#include "forms/registers/record_grid.h"
#include "forms/viewer/table_viewer.h"
#include "progs/entry/current_unit.h"
#include "store/error.h"

namespace morvel::forms {
namespace {

constexpr int kRowsInSight = 6;

}  // namespace

// The records of a register as rows, in the order of their codes: the code, then the columns of the grid.
class RecordsModel : public QAbstractTableModel {
public:
    RecordsModel(const survey::RegisterDef& def, QObject* parent) : QAbstractTableModel(parent), def_(def) {}

    void show(store::RecordList records) {
        // The reset drops the view's current row and selection, which is why listRecords sets them
        // again after each call.
        beginResetModel();
        records_ = std::move(records);
        endResetModel();
    }

    QString code(int row) const { return records_[row].text(def_.table->codeField()); }

    // The first row of the code; -1 where there is none.
    int rowOf(const QString& code) const {
        for (int row = 0; row < std::ssize(records_); ++row) {
            if (this->code(row) == code) {
                return row;
            }
        }
        return -1;
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(records_.size());
    }

    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(def_.columns.size()) + 1;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount({})) {
            return {};
        }
        // Column 0 is the code, so the grid's columns are shifted by one: column 3 of the list
        // shows def_.columns[2]. headerData and columnCount keep to the same shift.
        return index.column() == 0 ? code(index.row())
                                   : records_[index.row()].text(def_.columns[index.column() - 1].field);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
            return {};
        }
        return section == 0 ? def_.table->headerOf(def_.table->codeField())
                            : def_.columns[section - 1].header;
    }

private:
    const survey::RegisterDef& def_;
    store::RecordList records_;
};

// The entry is built from the session's current unit, so that has to be set before this form is
// run. `register_` can be used in the initialisers because the base class is complete by then.
RegisterEditor::RegisterEditor(Desk& desk, const survey::RegisterDef& def)
    : RegisterForm(desk, def),
      entry_(std::in_place, desk.session(), def, entry::CurrentUnit(desk.session(), register_).code()),
      grid_(new RecordGrid(def, RecordGrid::Use::Editor)) {
    addHeader();
    body().addWidget(grid_);
    addButtons();
    setTabOrder(&grid_->cell(static_cast<int>(def.columns.size()) - 1), buttons_[Button::Save]);
    if (register_.hasSchools()) {
        // The keys follow the order of the enum: Calculator, with value 0, gets F2, Save, with 5,
        // gets F7, and Exit, with 7, gets F9. Reordering RegisterButton would move the keys as
        // well.
        for (auto each = buttons_.cbegin(); each != buttons_.cend(); ++each) {
            bindKey(static_cast<Qt::Key>(Qt::Key_F2 + static_cast<int>(each.key())), each.value());
        }
    }
    enableMovingOn(!def.hasTables() || desk.session().xxflag1().logical("savecod1"));
    // The grid is filled before its handler is set, so that this first filling is not passed back
    // to the entry as if it had been typed.
    grid_->showEntry(*entry_);
    grid_->onChanged([this](int column, const QString& text) { grid_->passTo(*entry_, column, text); });
}

void RegisterEditor::addHeader() {
    auto* header = new FieldRow;
    body().addWidget(header);
    codeBox_ = header->addDisplay(register_.headerOf(register_.codeField()), survey::kCodeLength);
    codeBox_->setObjectName(register_.codeField());
    codeBox_->setText(entry_->code());
    if (!register_.hasSchools()) {
        header->add({}, new QWidget, true);
        return;
    }
    QLineEdit* organisation = header->addDigitBox("机构代码(10位)", register_.textField("jgdm").width);
    organisation->setObjectName("jgdm");
    organisation->setText(entry_->organisationCode());
    connect(organisation, &QLineEdit::textChanged, this,
            [this](const QString& code) { entry_->setOrganisationCode(code); });
    header->add({}, look::hint("机构代码请向全国学校代码服务机构查询。"), true);
}

void RegisterEditor::enableMovingOn(bool enabled) {
    for (const Button button : {Button::Browse, Button::Next, Button::Check, Button::Print}) {
        buttons_[button]->setEnabled(enabled);
    }
}

// Registers without tables never touch the flag; their moving-on buttons are enabled from the
// start.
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
        entry_->isMarked() ? deleteUnit() : saveAndReplace();
    } else {
        // A school goes only after the question; a unit saved under the marker goes with the next purge.
        if (!entry_->isMarked() || !register_.hasSchools()) {
            entry_->save();
        }
        // For Save in a register without tables goOn has no branch, so the form just stays open on
        // the saved record.
        goOn(button);
    }
}

bool RegisterEditor::validate(Button button) {
    using Purpose = registers::RegisterEntry::Purpose;
    const QString refusal = entry_->validate(button == Button::Print ? Purpose::Print : Purpose::Save);
    // The grid is refilled before the refusal is told, so that the user sees the entry as the
    // validation left it.
    grid_->showEntry(*entry_);
    if (!refusal.isEmpty()) {
        desk().inform(refusal);
    }
    return refusal.isEmpty();
}

// The record is saved either way; with the push, in the same transaction.
void RegisterEditor::saveAndReplace() {
    if (!desk().ask(def_.question, Answer::Yes)) {
        // Without the replacement the form stays open on the saved unit, and the buttons that move
        // on become usable at once.
        saveHere();
        enableMovingOn(true);
        return;
    }
    desk().note("正在置换,请稍候...");
    entry_->saveAndPush();
    sayDone("置换完成!", true, {}, [this] {
        // The flag has to be set before the new editor is run, since its constructor reads it to
        // decide whether the moving-on buttons are enabled.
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
    // Declining neither saves nor erases the entry, yet the form is still left for the chooser.
    if (!confirmed) {
        backToChooser();
        return;
    }
    desk().note("正在删除,请稍候...");
    entry_->erase();
    sayDone("删除完成!", def_.notesDeletion, "选择列表未能刷新：", [this] { backToChooser(); });
}

// What has been committed is said to be done, in the wait window if `noted`, even where what was to follow it
// fails: then a box says it, and the failure after it, over the form or menu that is left.
void RegisterEditor::sayDone(const QString& done, bool noted, const QString& failing,
                             const std::function<void()>& next) {
    try {
        // Only an Error is turned into a box here; any other exception passes through to the
        // caller.
        next();
    } catch (const Error& error) {
        desk().note({});
        desk().warn(done + "\n\n" + failing + error.message());
        return;
    }
    desk().note(noted ? done : QString());
}

// What is to be kept has already been saved by press. Several branches still read `entry_`, `def_`
// or `register_` after leaving, so leaving must not destroy the form at once.
void RegisterEditor::goOn(Button button) {
    if (button == Button::Browse) {
        browse();
    } else if (button == Button::Next) {
        backToChooser();
    } else if (button == Button::Check) {
        leaveAndPurge();
        setSaveState(true);
        entry::CurrentUnit(desk().session(), register_).handToCheck(entry_->code(), register_.code + "b");
        desk().run("bchk" + register_.code, {true, false});
        desk().run("bxxerr1");
    } else if (button == Button::Print) {
        leaveAndPurge();
        desk().run(def_.preparer, {store::Store::displayName(register_.path)});
        desk().run("\\Morvel\\reports\\" + register_.kind->folder + "\\" + def_.layout, {QString("preview")});
    } else if (button == Button::Discard) {
        leaveAndPurge();
        // The editor that is run next opens with its moving-on buttons disabled again, if the
        // register has tables.
        setSaveState(false);
        desk().run(register_.code + "b");
    } else if (button == Button::Exit) {
        leaveAndPurge();
    }
}

void RegisterEditor::browse() {
    // A register with tables keeps its marked records while browsing; in one without tables they
    // are purged before the table is shown.
    def_.hasTables() ? leave() : leaveAndPurge();
    setSaveState(true);
    const QString title = "浏览" + (register_.hasSchools() ? register_.label() : register_.code);
    browseFromForm(desk(), title, register_, entry_->code());
}

void RegisterEditor::backToChooser() {
    // The purge comes before the pick list is rebuilt, so that the chooser, run last, does not
    // offer a unit that has just been removed.
    leaveAndPurge();
    entry::rebuildPickList(desk().session(), register_);
    desk().run(register_.code + "a");
}

// A save that keeps the form open. A unit that it stores for the first time is then shown among the others.
void RegisterEditor::saveHere() {
    // This must be asked before the save, because afterwards the code is found in either case.
    const bool added = desk().session().open(register_).find(entry_->code()).empty();
    entry_->save();
    // Once the list is there, every save made here refreshes it, whether the unit is new or not.
    if (records_ || (added && def_.listsAfterNew)) {
        listRecords();
    }
}

void RegisterEditor::listRecords() {
    // The view and its model are built on the first call only; later calls go straight to the
    // refill below.
    if (!records_) {
        records_ = new QTableView;
        records_->setObjectName("records");
        look::dressList(*records_);
        records_->setSelectionBehavior(QAbstractItemView::SelectRows);
        records_->setSelectionMode(QAbstractItemView::SingleSelection);
        listed_ = new RecordsModel(def_, records_);
        // The view gets its selection model from this call, so the connection below has to come
        // after it.
        records_->setModel(listed_);
        records_->setMinimumHeight(records_->horizontalHeader()->sizeHint().height() +
                                   kRowsInSight * records_->verticalHeader()->defaultSectionSize() +
                                   2 * records_->frameWidth());
        body().addWidget(records_, 1);
        keepWhole(*records_);
        // Later, once the list has done with the move.
        connect(records_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current) {
                    // The row is captured as a number because the index would no longer be valid
                    // if the model were reset before the queued call runs.
                    QMetaObject::invokeMethod(this, guarded([this, row = current.row()] { goTo(row); }),
                                              Qt::QueuedConnection);
                });
    }
    // Without the blocker, the reset and the new current row would be reported as a choice of the
    // user and would queue further calls of goTo.
    const QSignalBlocker quiet(records_->selectionModel());
    listed_->show(desk().session().open(register_).ordered());
    // For a code that is not in the list rowOf gives -1, the index is invalid and no row becomes
    // current.
    const QModelIndex current = listed_->index(listed_->rowOf(entry_->code()), 0);
    records_->setCurrentIndex(current);
    records_->selectRow(current.row());
    records_->scrollTo(current);
    records_->resizeColumnsToContents();
}

// The record of the row becomes the form's, once the one left is saved where it has been edited. Where that
// fails, the form stays on it.
void RegisterEditor::goTo(int row) {
    // The call is queued, so by now the form may be closed or the list shorter. A row of -1 means
    // that nothing is current, and the row of the entry already shown needs no change.
    if (!isOpen() || row < 0 || row >= listed_->rowCount({}) || listed_->code(row) == entry_->code()) {
        return;
    }
    if (isEdited()) {
        if (!validate(Button::Save)) {
            // Filling the list again puts the selection back on the entry that was refused.
            listRecords();
            return;
        }
        entry_->save();
    }
    // The list has not been refilled since the click, so `row` still names the chosen record even
    // if the save above changed the stored order. Only listRecords below brings the new order in.
    entry_.emplace(desk().session(), def_, listed_->code(row));
    codeBox_->setText(entry_->code());
    grid_->showEntry(*entry_);
    listRecords();
}

// Compares with a fresh reading of the stored record instead of keeping a flag, so text that was
// changed and then put back does not count as an edit.
bool RegisterEditor::isEdited() const {
    const registers::RegisterEntry stored(desk().session(), def_, entry_->code());
    for (int column = 0; column < std::ssize(def_.columns); ++column) {
        if (stored.text(column) != entry_->text(column)) {
            return true;
        }
    }
    return stored.organisationCode() != entry_->organisationCode();
}

}  // namespace morvel::forms
