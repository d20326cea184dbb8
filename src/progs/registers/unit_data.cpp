/*
 * Carries a change to a register's record over into the tables that repeat its fields. tablesUnder
 * settles which tables those are, and both the push and the deletion walk that list, looking rows
 * up by the unit's code. The caller owns the transaction and has to commit it.
 */
#include "progs/registers/unit_data.h"

#include "progs/exchange/takings.h"
#include "store/gbk.h"
#include "survey/shared_tables.h"

namespace morvel::registers {

survey::TableList tablesUnder(survey::Session& session, const survey::TableDef& unitRegister) {
    // The register is recognised by its address, so callers must pass the shared definition; a
    // copy of it would take the catalogue's branch.
    if (&unitRegister != &survey::supervisorRegister()) {
        return session.catalogue().tables(*unitRegister.kind, unitRegister.family);
    }
    survey::TableList tables = survey::otherPersonnelTables();
    for (const survey::TableDef& table : survey::allTables()) {
        if (table.population) {
            tables.push_back(&table);
        }
    }
    return tables;
}

survey::TableList registerAndTables(survey::Session& session, const survey::TableDef& unitRegister) {
    survey::TableList tables = tablesUnder(session, unitRegister);
    tables.insert(tables.begin(), &unitRegister);
    return tables;
}

void pushUnit(survey::Session& session, store::Transaction& transaction, const survey::TableDef& unitRegister,
              const store::RecordView& unit) {
    const QString code = unit.text(unitRegister.codeField());
    for (const survey::TableDef* table : tablesUnder(session, unitRegister)) {
        for (const store::RecordView old : session.open(*table).find(code)) {
            // The change is made on a copy, because update() needs the old row as well to know
            // what it replaces.
            store::Record row(old);
            stampRow(row, *table, unit);
            transaction.edit(table->path).update(old, row);
        }
    }
}

void deleteUnitRows(survey::Session& session, store::Transaction& transaction,
                    const survey::TableDef& unitRegister, const QString& code) {
    for (const survey::TableDef* table : tablesUnder(session, unitRegister)) {
        transaction.edit(table->path).removeKey(code);
    }
    exchange::forgetTakings(session.store(), transaction, unitRegister, {code});
    survey::forgetGraded(session.store(), transaction, {code});
}

void stampRow(store::Record& row, const survey::TableDef& table, const store::RecordView& unit) {
    for (const survey::TextField& field : table.textFields) {
        if (unit.schema().find(field.name)) {
            // Trimming comes first, or leading blanks would use up the width: at width 2, " 12"
            // gives "12" and not " 1".
            row.setText(field.name, gbk::cut(unit.text(field.name).trimmed(), field.width));
        }
    }
}

}  // namespace morvel::registers
