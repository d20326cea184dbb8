// From the school tables to comprehensive tables, their transcriptions and the county tables. Each function
// takes comprehensive tables of one kind, appends one line a problem to the message list, and is one
// transaction.
//
//     generate(session, survey::tablesWithRegister(kind, survey::Family::Comprehensive));
//     grade(session, transcribedTables(kind), survey::Level::County);
#pragma once

#include "survey/area_code.h"
#include "survey/definitions.h"

namespace morvel::survey {
class Session;
}

namespace morvel::sum {

// The tables, summed over all schools and stamped with the user's own unit.
void generate(survey::Session& session, const survey::TableList& tables);

// Their transcription tables: the total, then each area of the level.
void transcribe(survey::Session& session, const survey::TableList& tables, survey::Level level);

// Their county tables: every area of the level that has schools gets its rows, in place of earlier ones, and
// a record in the unit register. The rows of other units stay.
void grade(survey::Session& session, const survey::TableList& tables, survey::Level level);

// The kind's comprehensive tables that have a county table, without the face table.
survey::TableList transcribedTables(const survey::Kind& kind);

// The same with the face table in front.
survey::TableList gradedTables(const survey::Kind& kind);

// How the title line of a single generator spells its table.
QString titleCode(const survey::TableDef& table);

}  // namespace morvel::sum
