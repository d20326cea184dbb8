// The ways in which sums become records, the same whether they come from schools or from county tables.
#pragma once

#include <map>

#include "progs/sum/grid.h"
#include "progs/sum/run.h"

namespace morvel::sum {

using AreaSums = std::map<QString, Grid>;  // by area code

Grid total(const AreaSums& areas, const survey::TableDef& table);

class RowsDigest;

// Adds what it writes to `digest`, where there is one.
void appendRows(store::TableEdit& table, const Stamp& stamp, const RowNames& names, const Grid& figures,
                RowsDigest* digest = nullptr);

// One record: that of the user's unit around the source's first code, or a blank one.
void writeFace(Run& run, const survey::TableDef& source, const survey::TableDef& target,
               const QString& noDataLine);

// The total, then each area under its name from the supervisor register.
void writeTranscription(Run& run, const survey::TableDef& target, const RowNames& names,
                        const AreaSums& areas);

}  // namespace morvel::sum
