// Reindexing a register's family, as the forms do it.
#pragma once

#include "forms/desk.h"
#include "survey/table_def.h"

namespace morvel::forms {

// Rebuilds the indexes of the register's family, which `what` names, offers to make missing tables anew, and
// says what could not be done.
void reindex(Desk& desk, const survey::TableDef& unitRegister, const QString& what);

}  // namespace morvel::forms
