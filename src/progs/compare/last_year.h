// Last year's tables: the files that the user has copied into \Morvel\上年数据\. They are only read.
#pragma once

#include "store/table.h"
#include "survey/root.h"
#include "survey/table_def.h"

namespace morvel::compare {

// The file may lie loose or in any folder, in any letter case. A copy of a whole install root may lie there
// too, whose own last-year folder is passed over. An Error, naming them, when there are several; an Error
// too when there is none or it is damaged.
store::Table openLastYear(const survey::Root& root, const survey::TableDef& table);

}  // namespace morvel::compare
