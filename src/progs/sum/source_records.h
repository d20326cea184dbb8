// The records that a part of a map reads: those of one table in stored order, or a list of schools.
#pragma once

#include <optional>
#include <vector>

#include "store/table.h"

namespace morvel::store {
class Store;
}

namespace morvel::sum {

class SourceRecords {
public:
    explicit SourceRecords(store::Table table);

    // One record for each school that has a row 01 in any of the tables, in code order, with the text fields
    // of the first such row. The list is also left in the scratch tables `temp` and `tempxx`.
    static SourceRecords schoolList(store::Store& store, const std::vector<store::Table>& tables);

    const store::Schema& schema() const { return schema_; }

    // A record is valid only during its visit.
    template <typename Visit>
    void forEach(Visit visit) const {
        if (table_) {
            for (const store::RecordView record : *table_) {
                visit(record);
            }
        }
        for (std::size_t at = kLead; at < list_.size(); at += schema_.recordSize()) {
            visit(store::RecordView(schema_, &list_[at]));
        }
    }

private:
    static constexpr std::size_t kLead = 8;  // a record view may read this far in front of its record

    SourceRecords() = default;

    store::Schema schema_;
    std::optional<store::Table> table_;
    std::string list_;
};

}  // namespace morvel::sum
