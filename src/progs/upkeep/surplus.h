// Surplus codes: the records of a register that have no row in any table of its family.
#pragma once

#include "progs/upkeep/removal.h"

namespace morvel::upkeep {

// Picks them from the register. An Error if a table is missing, since its schools would pass for surplus.
Selection surplusCodes(survey::Session& session, const survey::TableDef& unitRegister);

// The detection program leaves them in a work table, from which the result form takes them.
void detectSurplusCodes(survey::Session& session, const survey::TableDef& unitRegister);
store::RecordList detectedSurplusCodes(survey::Session& session, const survey::TableDef& unitRegister);

}  // namespace morvel::upkeep
