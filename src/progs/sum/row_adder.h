// Adds a table's records up row code by row code, with no map between them.
#pragma once

#include "progs/sum/grid.h"
#include "progs/sum/run.h"

namespace morvel::sum {

class RowAdder {
public:
    RowAdder(Run& run, const survey::TableDef& definition, const store::Table& table);

    // A record without a row code, which an entry form has left behind and which is no part of the table.
    bool isLeftover(const store::RecordView& record) const;

    // A row code that the table does not have gets a line.
    void add(const store::RecordView& record, Grid& sums) const;

private:
    Run& run_;
    const survey::TableDef& definition_;
    store::Field row_;
    std::vector<store::Field> columns_;
};

}  // namespace morvel::sum
