// A unit's figures usually include those of the units inside it, so a total over both counts these twice.
#pragma once

#include <QStringList>

#include "survey/figure.h"

namespace morvel::compare {

// The codes of the units inside which another of the units lies.
QStringList enclosingUnits(const survey::UnitFigures& figures);

}  // namespace morvel::compare
