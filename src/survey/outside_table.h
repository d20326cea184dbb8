// A table written elsewhere, as a package or last year's files bring it, which is trusted in nothing: before
// any of it is used, it must be one that our own forms and workbook import could have left.
//
//     testOutsideTable(definition, table, definition.label());  // an Error that names every fault of its
//     records const QStringList faults = rowSetFaults(definition, table.stored(), definition.label());
//     // "工基99 中，学校(370102001001)缺少编号 03、05 的行", "工基2 中，学校(370102001002)的编号 07
//     不是本表的编号"
//
// The lines name the table as `shown`: by its caption's label, or by the file it was read from.
#pragma once

#include <QStringList>

#include "store/table.h"
#include "survey/table_def.h"

namespace morvel::survey {

// What a reader asks of a table from outside. A package brings our tables whole; last year's files may come
// from a release whose tables had fields or rows that ours do not, or lacked some of ours, and the fields and
// rows that they lack are passed over.
enum class Completeness { Whole, Partial };

// Text from outside as a line or cell may show it: a control character becomes a blank or "?".
QString readable(QString text);

// How a message names the unit of a row: "学校(370102001001)", or by its name where the code is blank.
QString unitOfRow(const TableDef& table, const store::RecordView& row);

// What the reader of a package finds wrong with a field of a record from outside, in its words: text that is
// no GBK a clerk could type, a figure that is no number. Nothing where it would take the field.
QString faultOfField(const store::RecordView& record, const store::Field& field);

// How a message names a field of `table`, as the clerk sees it: "列1", "编号", "学校名称".
QString fieldShown(const TableDef& table, const QString& field);

// A line for each value of `received` that cannot be stored in a table of `definition` without loss, or that
// our table would not hold: text of bytes that no clerk typed, a figure that is no number or that our field
// cannot hold, and every unit code that holds bytes that no clerk typed. An Error where its layout is wrong
// (a field missing or of another type). The row codes of a table of row sets are left to rowSetFaults().
// `tick` is told every few thousand records how many are read. A reader that tests every unit code itself,
// and names each fault of a code once for its unit, leaves the codes to itself (Codes::Left).
enum class Codes { Tested, Left };
QStringList outsideTableFaults(const TableDef& definition, const store::Table& received, const QString& shown,
                               Completeness completeness = Completeness::Whole, const store::Tick& tick = {},
                               Codes codes = Codes::Tested);
// The first of them as an Error, for a reader that says what a file cannot be used for in a line of its own.
void testOutsideTable(const TableDef& definition, const store::Table& received, const QString& shown,
                      Completeness completeness = Completeness::Whole, const store::Tick& tick = {});

// A row of a table from outside as the store itself writes it: each figure by its value, right-aligned, so
// that no sign, leading zero, point or blank of another writer is copied into our tables.
store::Record inStoredForm(const store::RecordView& row);

// A unit's rows in a table of numbered rows are the table's full set, each row once, as the entry form and
// the workbook import leave them. Whether the units of `table` hold each of its rows once: registers and
// transcriptions do not.
bool hasRowSets(const TableDef& table);

// A line for each fault of a unit of `rows`, in the order of the units' codes: the row codes that are none of
// the table's, as found, the rows that it lacks and those that it repeats. Empty if `table` has no row sets
// or every unit holds its full set once. `rows` may come in any order. `tick` is told every few thousand rows
// how many are read.
QStringList rowSetFaults(const TableDef& table, const store::RecordList& rows, const QString& shown,
                         Completeness completeness = Completeness::Whole, const store::Tick& tick = {});

}  // namespace morvel::survey
