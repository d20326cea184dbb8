// The school-age population, which no school reports: it is typed in for each supervisor unit, and copied
// into x1 and x2 of the tables whose map asks for it.
#pragma once

#include <QHash>

#include "progs/sum/grid.h"
#include "progs/sum/map.h"
#include "progs/sum/run.h"

namespace morvel::sum {

class PopulationTable {
public:
    // Opens the map's population table; for a map without one, fill() does nothing.
    PopulationTable(Run& run, const Map& map);

    // A row without a record gets a line that calls the unit `unitName`, and the row as
    // `target` stores its name.
    void fill(Grid& figures, const RowNames& names, const QString& unit, const QString& unitName,
              const store::Schema& target) const;

private:
    // The two figures of a unit's population.
    struct People {
        Decimal all;
        Decimal girls;
    };

    Run& run_;
    bool wanted_;
    QHash<std::pair<QString, QString>, People> people_;  // by unit and row code
};

}  // namespace morvel::sum
