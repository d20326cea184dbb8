// The dialogues that ask which tables of a family to check, check them and show the report.
#pragma once

#include "forms/desk.h"
#include "progs/check/program.h"

namespace morvel::forms {

// Any number of tables, for all units.
void checkChosenTables(Desk& desk, const survey::Kind& kind, survey::Family family,
                       const check::CompileOptions& options);

// One table, for the unit that was handed over.
void checkOneTable(Desk& desk, const survey::Kind& kind, survey::Family family);

}  // namespace morvel::forms
