// What needs the outside spreadsheet program. Each tells the user if that is not installed.
#pragma once

#include "forms/desk.h"
#include "survey/kind.h"

namespace morvel::forms {

void startCalc(Desk& desk);

// Writes the kind's basic-situation list into its template.
void exportSituation(Desk& desk, const survey::Kind& kind);

}  // namespace morvel::forms
