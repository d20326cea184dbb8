// The form that ends the program.
#pragma once

#include "forms/desk.h"

namespace morvel::shell {

// The exit form `exit`.
void openExitForm(forms::Desk& desk);

}  // namespace morvel::shell
