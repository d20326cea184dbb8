#pragma once

#include "forms/desk.h"
#include "reports/document.h"

namespace morvel::forms {

/// Sends a document to the chosen printer. If it goes into a file, the user is told where, once for a whole
/// run.
void print(Desk& desk, const reports::Document& document);

}  // namespace morvel::forms
