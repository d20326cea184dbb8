// Viewing the tables of a list one after the other.
#pragma once

#include "forms/desk.h"
#include "survey/definitions.h"

namespace morvel::forms {

// Lets the user pick a table and shows it, and comes back to the list until the user leaves that.
void viewTables(Desk& desk, const QString& caption, const survey::TableList& tables);

}  // namespace morvel::forms
