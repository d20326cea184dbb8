// Prints of several tables, or of one that the user picks from several.
#pragma once

#include "forms/desk.h"
#include "survey/definitions.h"

namespace morvel::forms {

// The comprehensive or transcription tables that the user ticks. `what` opens the caption; `how` is "print"
// or "preview".
void printChosen(Desk& desk, const QString& what, const survey::TableList& tables, const QString& how);

void previewEmptyForm(Desk& desk, const survey::TableList& tables);

// Those of the tables that hold anything.
void printFilled(Desk& desk, survey::TableList tables);

}  // namespace morvel::forms
