// The store converts a record of another layout by field name: it passes over a field that one side lacks,
// cuts text and rounds figures. What is passed up must not change on the way.
#pragma once

#include "store/table.h"
#include "survey/table_def.h"

namespace morvel::exchange {

// A line for each code and figure of `rows`, which are records of `table`, that would not be the same in the
// layout `target`, naming the table, the unit and the column: every one of them. Empty if there is none.
QStringList losslessFaults(const survey::TableDef& table, const store::RecordList& rows,
                           const store::Schema& target);
// The same, as one Error that names every fault.
void requireLossless(const survey::TableDef& table, const store::RecordList& rows,
                     const store::Schema& target);

}  // namespace morvel::exchange
