// A hand-made school with consistent figures, of which the sample's schools are multiples.
// docs/sample.md describes the files.
#pragma once

#include <QStringList>
#include <map>
#include <vector>

#include "store/decimal.h"
#include "survey/table_def.h"

namespace morvel::sample {

// Figures by row and column, both from 1. What is not listed is zero.
using Figures = std::map<std::pair<int, int>, Decimal>;

struct ModelSchool {
    QString name;
    QStringList categories;
    QString sponsors;   // one digit each, the commonest first; empty for all that the kind has
    QString locations;  // likewise
    QString years;
    QString entryAge;
    QString organisation;
    int share = 1;
    int largest = 3;
    QStringList unscaled;
    std::map<QString, Figures> tables;
    Figures population;  // column 1 holds all children, column 2 the girls
};

// In the order of their file names.
std::vector<ModelSchool> modelSchools(const survey::Kind& kind);

// xrk or prk; null for a kind that keeps no population.
const survey::TableDef* populationTable(const survey::Kind& kind);

}  // namespace morvel::sample
