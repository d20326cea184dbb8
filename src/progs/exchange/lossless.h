// The store converts a record of another layout by field name: it passes over a field that one side lacks,
// cuts text and rounds figures. What is passed up must not change on the way.
#pragma once

#include "store/table.h"
#include "survey/table_def.h"

namespace morvel::exchange {

// An Error that names the table and the field, unless the codes and figures of all `rows`, which are records
// of `table`, would be the same in the layout `target`.
void requireLossless(const survey::TableDef& table, const store::RecordList& rows,
                     const store::Schema& target);

}  // namespace morvel::exchange
