// The pick forms of pick.h for a list of tables, which they show by their captions.
#pragma once

#include "survey/definitions.h"

namespace morvel::forms {

class Desk;

// Null when the user gave up.
const survey::TableDef* pickTable(Desk& desk, const QString& caption, const QString& prompt,
                                  const survey::TableList& tables, int preset = 0);

// Empty only when the user gave up.
survey::TableList pickTables(Desk& desk, const QString& caption, const QString& prompt,
                             const survey::TableList& tables, int preset = 0);

}  // namespace morvel::forms
