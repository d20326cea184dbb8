// A unit's rows in a table of numbered rows are the table's full set, each row once, as the entry form and
// the workbook import leave them. Sender and receiver hold packages to this alike: the rows that a package
// lacks would be cut from the stored ones, and a repeated row would be stored twice.
//
//     const QStringList faults = rowSetFaults(table, rows);
//     // "gxj99 中学校(370102001001)缺少编号 03、05 的行", "gxj2 中学校(370102001002)的编号 02 重复"
#pragma once

#include <QStringList>

#include "store/table.h"
#include "survey/table_def.h"

namespace morvel::exchange {

// Whether the units of `table` hold each of its rows once: registers and transcriptions do not.
bool hasRowSets(const survey::TableDef& table);

// A line for each fault of a unit of `rows`, in the order of the units' codes; empty if `table` has no row
// sets or every unit holds its full set once. `rows` may come in any order.
QStringList rowSetFaults(const survey::TableDef& table, const store::RecordList& rows);

}  // namespace morvel::exchange
