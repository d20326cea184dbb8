// The records that a part of a map reads: those of one table in stored order, or a list of schools.
#pragma once

#include <vector>

#include "store/table.h"

namespace morvel::store {
class Store;
}

namespace morvel::sum {

class SourceRecords {
public:
    explicit SourceRecords(store::Table table);

    // One record for each school that has a row 01 in any of the tables, in code order, with the text fields of
    // the first such row. The list is also left in the scratch tables `temp` and `tempxx`.
    static SourceRecords schoolList(store::Store& store, std::vector<store::Table> tables);

    const store::Schema& schema() const { return schema_; }

    // A record is valid only during its visit.
    template <typename Visit>
    void forEach(Visit visit) const {
        if (!isList_) {
            for (const store::RecordView record : tables_.front()) {
                visit(record);
            }
            return;
        }
        store::Record school(schema_);
        for (const store::RecordView row : schools_) {
            school.clear();
            school.copyFrom(row);
            visit(school);
        }
    }

private:
    SourceRecords() = default;

    std::vector<store::Table> tables_;
    store::Schema schema_;
    bool isList_ = false;
    std::vector<store::RecordView> schools_;
};

}  // namespace morvel::sum
