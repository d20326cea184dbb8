// The two formats of the year comparison.
#pragma once

#include "survey/table_def.h"

namespace morvel::survey {
class Session;
}

namespace morvel::compare {

// Where format one leaves its result, to be read in stored order: the overall totals, then each unit's.
const survey::TableDef& comparisonTable(const survey::Kind& kind, survey::Family family);

// Format one: writes that table anew.
void tabulate(survey::Session& session, const survey::Kind& kind, survey::Family family);

// Format two: starts the message list, and writes a line for each table that could not be read, each unit
// that is new or gone, and each growth, up or down, beyond its warning value.
void reportGrowth(survey::Session& session, const survey::Kind& kind, survey::Family family);

}  // namespace morvel::compare
