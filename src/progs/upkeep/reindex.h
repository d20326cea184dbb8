// Rebuilds the indexes of a register and its family's tables.
//
// The tables that both menus of a kind share (comprehensive, transcription, population and other-personnel
// tables, and the supervisor register) have no bar of their own, so they are looked after too, but only where
// something is missing. So is the row catalogue.
#pragma once

#include "survey/session.h"

namespace morvel::upkeep {

// What a rebuild has done, and what it has not.
struct Reindexed {
    int tables = 0;
    survey::TableList missing;
    QStringList failures;  // one message for each table that could not be done; the others still were
};

Reindexed reindex(survey::Session& session, const survey::TableDef& unitRegister);

// Makes the tables anew, empty, in one transaction. One that exists is left as it is.
void recreate(survey::Session& session, const survey::TableList& tables);

}  // namespace morvel::upkeep
