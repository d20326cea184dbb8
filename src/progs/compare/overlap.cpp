#include "progs/compare/overlap.h"

#include "survey/area_code.h"

namespace morvel::compare {

QStringList enclosingUnits(const survey::UnitFigures& figures) {
    QStringList enclosing;
    QString previous;
    // In code order a unit stands right before those inside it.
    for (const auto& [code, unit] : figures.units()) {
        if (survey::isAreaCode(previous) && code.startsWith(survey::areaPrefix(previous))) {
            enclosing << previous;
        }
        previous = code;
    }
    return enclosing;
}

}  // namespace morvel::compare
