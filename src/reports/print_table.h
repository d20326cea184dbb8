// The print tables: what is put into them for a layout, and how it is read back.
#pragma once

#include <optional>

#include "store/table.h"

namespace morvel::survey {
class Session;
struct TableDef;
}  // namespace morvel::survey

// The print preparers. Each replaces the content of a print table, given by its name in the store, for the
// layout that is put out next. A print table has the fields of its source, and two more that tell the layout
// what it is looking at: `tabcode`, the source's code, and `purpose`.
//
//     prepareUnit(session, pupils, printTableOf(pupils), false);
//     if (const auto sheet = composeSheet(session, layout)) print(TableReport(*sheet));
namespace morvel::reports {

enum class Purpose : char { Figures = 'F', EmptyForm = 'E', Superposition = 'S' };

// The rows of the current school or unit; an Error if none has been picked. `withFace` also puts the unit's
// register record into the face print table.
void prepareUnit(survey::Session& session, const survey::TableDef& source, const QString& printTable,
                 bool withFace);

// All rows of a table, unit by unit.
void prepareWhole(survey::Session& session, const survey::TableDef& source, const QString& printTable,
                  bool withFace);

// All rows of a transcription table, as the result of a superposition.
void prepareSuperposition(survey::Session& session, const survey::TableDef& source,
                          const QString& printTable);

// The rows of a transcription table that the kind's ListingChoice lets through.
void prepareListing(survey::Session& session, const survey::TableDef& source, const QString& printTable);

// The catalogue's rows, without unit or figures.
void prepareEmptyForm(survey::Session& session, const survey::TableDef& table, const QString& printTable);

// A register, in code order.
void prepareCodeList(survey::Session& session, const survey::TableDef& unitRegister);

// Leaves a print table with no rows.
void emptyPrintTable(survey::Session& session, const QString& printTable);

// What a print table holds: the table its rows were taken from, what they were prepared for, and the rows.
struct Prepared {
    const survey::TableDef* source;
    Purpose purpose;
    store::RecordList rows;
};

// Nothing when the print table holds no rows.
std::optional<Prepared> readPrepared(survey::Session& session, const QString& printTable);

// The record of a table's school or unit in the register that the table's units come from.
store::RecordList registerEntry(survey::Session& session, const survey::TableDef& table, const QString& code);

}  // namespace morvel::reports
