// Taking tables in from a workbook, as the forms do it.
#pragma once

#include "forms/desk.h"
#include "survey/definitions.h"

namespace morvel::forms {

// Lets the user pick a workbook of the folder `xls`, the one named `preferred` being offered first, and takes
// the tables in from it after saying what they would replace.
void importTables(Desk& desk, const QString& title, const survey::TableList& tables,
                  const QString& preferred = {});

}  // namespace morvel::forms
