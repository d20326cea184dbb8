/*
 * Carries a change or removal of one unit into the rows that the tables of its family hold under
 * its code. Both operations work in the caller's transaction, leave the commit to the caller and
 * return the number of rows touched.
 */
#include "progs/upkeep/unit_data.h"

#include "store/gbk.h"

namespace morvel::upkeep {
namespace {

survey::TableList tablesUnder(survey::Session& session, const survey::TableDef& unitRegister) {
    return session.catalogue().tables(*unitRegister.kind, unitRegister.family);
}

}  // namespace

std::size_t pushUnit(survey::Session& session, store::Transaction& transaction,
                     const survey::TableDef& unitRegister, const store::RecordView& unit) {
    // Rows are found by the code in `unit`, so any filed under another code stay as they are.
    const QString code = unit.text(unitRegister.codeField());
    std::size_t rows = 0;
    for (const survey::TableDef* table : tablesUnder(session, unitRegister)) {
        for (const store::RecordView old : session.open(*table).find(code)) {
            // Starts from the old row, so that figures and other fields that stampRow does not set
            // are kept.
            store::Record row(old);
            stampRow(row, *table, unit);
            transaction.edit(table->path).update(old, row);
            ++rows;
        }
    }
    return rows;
}

std::size_t deleteUnitRows(survey::Session& session, store::Transaction& transaction,
                           const survey::TableDef& unitRegister, const QString& code) {
    std::size_t rows = 0;
    for (const survey::TableDef* table : tablesUnder(session, unitRegister)) {
        rows += transaction.edit(table->path).removeKey(code);
    }
    return rows;
}

void stampRow(store::Record& row, const survey::TableDef& table, const store::RecordView& unit) {
    for (const survey::TextField& field : table.textFields) {
        if (unit.schema().find(field.name)) {
            // Trimmed before it is cut, so that leading blanks do not use up the field's width.
            row.setText(field.name, gbk::cut(unit.text(field.name).trimmed(), field.width));
        }
    }
}

}  // namespace morvel::upkeep
