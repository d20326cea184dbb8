// The main totals of every unit of a table family, this year beside last year. A table that cannot be read
// costs the totals that lie in it, and leaves a problem that says why.
//
//   const Comparison comparison = compareYears(session, survey::kind("pz"), survey::Family::School);
//   for (const ComparedUnit& unit : comparison.units) show(unit.name, unit.changes[0].growth());
#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "store/decimal.h"
#include "survey/kind.h"

namespace morvel::survey {
class Session;
}

namespace morvel::compare {

// A side is empty where that year's data could not be read.
struct Change {
    std::optional<Decimal> thisYear;
    std::optional<Decimal> lastYear;

    std::optional<Decimal> difference() const;
    // In percent; nothing when last year's figure is 0, or when the growth is too large for a figure, as from
    // a tiny one: both are beyond every value.
    std::optional<Decimal> growth() const;
};

// One unit's change in each total, and whether it reported in both years.
struct ComparedUnit {
    enum class Standing { Continuing, New, Gone };

    QString code;
    QString name;
    Standing standing = Standing::Continuing;
    std::vector<Change> changes;  // one for each total
};

// A total over all units, and what kept any of it from being read.
struct ComparedTotal {
    QString name;
    Change overall;
    QStringList problems;
};

struct Comparison {
    std::vector<ComparedTotal> totals;
    std::vector<ComparedUnit> units;  // in code order
    QStringList overlaps;             // why the overall figures may count some units twice
};

// Reading the tables, this year's and then last year's, takes the first `share` of what the run reports.
Comparison compareYears(survey::Session& session, const survey::Kind& kind, survey::Family family,
                        double share = 1);

}  // namespace morvel::compare
