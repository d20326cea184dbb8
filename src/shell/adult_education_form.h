// The form of adult basic education.
#pragma once

#include "forms/desk.h"

namespace morvel::shell {

// The form `crvodu1` of adult basic education.
void openAdultEducationForm(forms::Desk& desk);

}  // namespace morvel::shell
