// Clearing and deletion. Each says what would go and how many records that is, and does it only if the user
// agrees.
#pragma once

#include "forms/desk.h"
#include "survey/definitions.h"

namespace morvel::forms {

// Empties the tables, which the question calls `object`.
void clear(Desk& desk, const QString& object, const survey::TableList& tables);
// The comprehensive tables with their transcriptions, and the print tables; `withSchoolTables` adds the
// transcriptions of the school tables.
void clearResults(Desk& desk, const survey::Kind& kind, const QString& kindName, bool withSchoolTables);
void clearOtherPersonnel(Desk& desk);

// The rows of the unit that was picked for deletion, in the tables that the question calls `where`.
void deleteUnit(Desk& desk, const survey::TableDef& unitRegister, const survey::TableList& tables,
                const QString& where);
// The rows of the area that was chosen in the AreaForm, in all tables under the register.
void deleteArea(Desk& desk, const survey::TableDef& unitRegister, const QString& kindName);
// The records with a blank code, in the register and under it.
void deleteUncoded(Desk& desk, const survey::TableDef& unitRegister, const QString& kindName);
// The supervisor records outside the user's province.
void deleteOtherProvinces(Desk& desk);

// Lists the surplus codes that were last detected, with a button to delete them.
void showSurplus(Desk& desk, const survey::TableDef& schools);

}  // namespace morvel::forms
