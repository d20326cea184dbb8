// From tables of units (the county tables, the other-personnel tables) to comprehensive and transcription
// tables, row code by row code. Each function appends one line a problem to the message list and is one
// transaction.
//
//     sumUnits(session, survey::table("xfj12"), survey::table("xfz12"), Choices(session).condition());
#pragma once

#include "progs/sum/choices.h"

namespace morvel::survey {
struct TableDef;
}

namespace morvel::sum {

// The user's own unit, found by the first unit of the register.
void copyOwnUnit(survey::Session& session, const survey::TableDef& unitRegister,
                 const survey::TableDef& face);

// The sum of the units that meet the condition, stamped with the user's own unit.
void sumUnits(survey::Session& session, const survey::TableDef& source, const survey::TableDef& target,
              const UnitCondition& condition = {});

// The total, then the sum of each area of the level. A unit above that level stays by itself.
void transcribeUnits(survey::Session& session, const survey::TableDef& source, const survey::TableDef& target,
                     survey::Level level);

}  // namespace morvel::sum
