// Last year's tables: the files that the user has copied into \Morvel\上年数据\. They are only read.
#pragma once

#include "store/table.h"
#include "survey/root.h"
#include "survey/table_def.h"

namespace morvel::compare {

// The file may lie loose or in any folder, in any letter case. Of several, the loose one is taken, else the
// one in the kind's data folder, else the least deep. An Error when there is none or no best one, or it is
// damaged.
store::Table openLastYear(const survey::Root& root, const survey::TableDef& table);

}  // namespace morvel::compare
