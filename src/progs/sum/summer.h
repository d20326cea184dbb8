// Runs maps over the school tables, area by area. It knows nothing of stamps and targets, so one map serves
// the aggregation, the transcription and the graded aggregation. Each source is read once for all the maps.
//
//     Summer summer(run, maps, survey::Level::County);
//     for (const Map& map : maps)
//         write(summer.sum(map).areas);
#pragma once

#include <list>

#include "progs/sum/digest.h"
#include "progs/sum/writing.h"

namespace morvel::sum {

// What a map comes to.
struct Sums {
    // The areas that have schools in the kind's own sources, and those to which another kind adds something.
    AreaSums areas;
    // The school that the own unit follows; empty if there is none.
    QString lastSchool;
};

class Summer {
public:
    // `maps` must outlive the summer, and be summed in their order.
    Summer(Run& run, const std::vector<Map>& maps, survey::Level level);

    // Writes the lines of the map's expectations.
    Sums sum(const Map& map);

private:
    const Digest& digest(const Source& source);
    void dropDigestsBefore(const Map& map);
    void reportFaults(const Map& map, const Source& source, const Digest& digest);
    QString anySchoolOfKind(const Map& map);

    Run& run_;
    const std::vector<Map>& maps_;
    survey::Level level_;
    std::list<std::pair<Source, Digest>> digests_;
};

// The maps of these comprehensive tables.
std::vector<Map> mapsOf(const std::vector<const survey::TableDef*>& tables);

}  // namespace morvel::sum
