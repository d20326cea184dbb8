// Tables and the message list as .xlsx workbooks (see docs/spreadsheets.md). No office program is needed.
//
//     exportTables(session, survey::tablesOf(kind, Family::School), path, Heading::Captions);
#pragma once

#include "survey/definitions.h"

namespace morvel::survey {
class Session;
}

namespace morvel::sheets {

enum class Heading { FieldNames, Captions };

// One sheet for each table, its records in stored order; what exceeds `sheetRows` goes on in further sheets.
void exportTables(survey::Session& session, const survey::TableList& tables, const QString& path,
                  Heading heading, int sheetRows = 1 << 20);

void exportMessages(survey::Session& session, const QString& path);

// Whether an export gives that name to a sheet of the table.
bool isSheetOf(const survey::TableDef& table, const QString& sheetName);

}  // namespace morvel::sheets
