/*
 * Picking a code in the combo makes load() build a new register entry, which the grid shows and
 * passes its changes to. The main button leads to replace(), which validates that entry, counts
 * the records under its code, asks, and saves through a callback. The entry is the state that all
 * these steps share, so it has to exist before any handler runs.
 */
#include "forms/upkeep/name_replacement_form.h"

#include <QBoxLayout>

#include "forms/field_row.h"
#include "forms/registers/record_grid.h"
#include "forms/units/unit_combo.h"
#include "forms/upkeep/agreement.h"
#include "progs/upkeep/tally.h"
#include "progs/upkeep/unit_data.h"

namespace morvel::forms {
namespace {

// The first table of the family serves as the pattern for the others, so the family must have at
// least one. List columns and columns with a fixed code stay even where that table has no such
// field.
survey::RegisterDef withoutContact(const survey::TableDef& unitRegister) {
    const survey::TableDef& rows = *survey::tablesOf(*unitRegister.kind, unitRegister.family).front();
    survey::RegisterDef def = survey::registerDef(unitRegister);
    std::erase_if(def.columns, [&rows](const survey::RegisterColumn& column) {
        return !column.isList() && column.fixedCode.isEmpty() && !rows.hasField(column.field);
    });
    return def;
}

}  // namespace

NameReplacementForm::NameReplacementForm(Desk& desk, const QString& caption,
                                         const survey::TableDef& unitRegister)
    : Form(desk, caption),
      def_(withoutContact(unitRegister)),
      combo_(new UnitCombo(*this, unitRegister)),
      grid_(new RecordGrid(def_, RecordGrid::Use::Editor)) {
    auto* header = new FieldRow;
    header->add(QString("请选择%1代码").arg(unitRegister.noun()), combo_);
    header->add({}, new QWidget, true);
    body().addWidget(header);
    body().addWidget(grid_);
    addMainButton("置换\\<Y", [this] { replace(); });
    addExitButton();

    // Called once directly, since the handlers below dereference entry_, which is null until then.
    load();
    connect(combo_, &QComboBox::currentIndexChanged, this, guarded([this] { load(); }));
    combo_->onPicked([this] { grid_->cell(0).setFocus(); });
    grid_->onChanged([this](int column, const QString& text) { grid_->passTo(*entry_, column, text); });
}

void NameReplacementForm::load() {
    // The former entry goes here, and with it any edits that were not saved.
    entry_ = std::make_unique<registers::RegisterEntry>(desk().session(), def_, combo_->code());
    grid_->showEntry(*entry_);
    grid_->setEnabled(!entry_->code().isEmpty());
}

void NameReplacementForm::replace() {
    const QString noun = def_.table->noun();
    const QString refusal = entry_->code().isEmpty()
                                ? QString("请先选择%1代码！").arg(noun)
                                : entry_->validate(registers::RegisterEntry::Purpose::SaveWithoutAsking);
    grid_->showEntry(*entry_);
    if (!refusal.isEmpty()) {
        desk().inform(refusal);
        return;
    }
    survey::Session& session = desk().session();
    upkeep::Tally tally;
    for (const survey::TableDef* table : upkeep::registerAndTables(session, *def_.table)) {
        // Counted by code before anything is saved, so the question can give the number of records
        // for each table.
        tally.add(table->label(), session.open(*table).find(entry_->code()).size());
    }
    const QString object = QString("%1%2的名称和%3，置换后的名称为“%4”")
                               .arg(noun, upkeep::describeUnit(session, *def_.table, entry_->code()),
                                    def_.table->hasSchools() ? "性质" : "属性", entry_->text(0));
    // The form closes only on a true result; otherwise it stays open with the edits still in
    // entry_.
    if (commitIfAgreed(desk(), "置换", object, tally, [this] { entry_->saveAndPush(); })) {
        leave();
    }
}

}  // namespace morvel::forms
