// The completeness check: every registered unit has every row of every table, and no other unit has any.
#pragma once

#include "survey/session.h"

namespace morvel::check {

// Empties the message list and writes its own title.
void checkCompleteness(survey::Session& session, const survey::Kind& kind, survey::Family family);

}  // namespace morvel::check
