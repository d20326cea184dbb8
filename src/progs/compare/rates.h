// The rates by province that the primary county tables give (data/xx/rates.toml), each in a table of its own.
#pragma once

#include <span>

#include "survey/figure.h"

namespace morvel::survey {
class Session;
}

namespace morvel::compare {

struct Rate {
    survey::Figure above;
    survey::Figure below;
    bool percent = false;
    survey::TableDef table;  // has a file once the rate has been worked out
};

std::span<const Rate> rates();

// Writes the rate's table anew: the overall rate, then each province's. A zero divisor gives a blank.
// Returns the units that were counted beside units inside them.
QStringList workOut(survey::Session& session, const Rate& rate);

// The tables of the rates that have been worked out.
survey::TableList rateTables(survey::Session& session);

}  // namespace morvel::compare
