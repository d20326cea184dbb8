// Printing and previewing, as the forms and bars do it.
#pragma once

#include "forms/desk.h"
#include "reports/document.h"
#include "reports/layouts.h"

namespace morvel::forms {

// Sends a document to the chosen printer. If it goes into a file, the user is told where, once for a whole
// run.
void print(Desk& desk, const reports::Document& document);

// These put out a layout from its print table, and say so if that is empty. A preview returns when it is
// closed.
void print(Desk& desk, const reports::Layout& layout);
void preview(Desk& desk, const reports::Layout& layout);

// Prints all that a table or register holds.
void printTable(Desk& desk, const survey::TableDef& table);

}  // namespace morvel::forms
