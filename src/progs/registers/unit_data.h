// Keeps a kind's tables in step with one of its registers. Push and deletion reach every table under the
// register, and only add to the caller's transaction.
//
//   store::Transaction transaction(session.store());
//   pushUnit(session, transaction, table("pxj11"), renamedSchool);
//   deleteUnitRows(session, transaction, table("pxj11"), closedSchoolCode);
//   transaction.commit();
#pragma once

#include "store/transaction.h"
#include "survey/session.h"

namespace morvel::registers {

// The tables that the row catalogue lists for the register's family. Under the supervisor register lie the
// other-personnel and population tables.
survey::TableList tablesUnder(survey::Session& session, const survey::TableDef& unitRegister);
survey::TableList registerAndTables(survey::Session& session, const survey::TableDef& unitRegister);

// Writes the name and attributes of `unit`, a record of the register, into all its rows.
void pushUnit(survey::Session& session, store::Transaction& transaction, const survey::TableDef& unitRegister,
              const store::RecordView& unit);

// Removes the unit's rows, but not its record in the register.
void deleteUnitRows(survey::Session& session, store::Transaction& transaction,
                    const survey::TableDef& unitRegister, const QString& code);

// Copies into `row` those header fields that `table` keeps of `unit`: trimmed, and pick-list items cut to
// their codes.
void stampRow(store::Record& row, const survey::TableDef& table, const store::RecordView& unit);

}  // namespace morvel::registers
