// Carries out what a bar does.
#pragma once

#include "menus/menu.h"

namespace morvel::forms {
class Desk;
}

namespace morvel::menus {

// The busy flag is set from the first form or program on; a question that is turned down leaves no trace.
void runSteps(forms::Desk& desk, const std::vector<Step>& steps);

}  // namespace morvel::menus
