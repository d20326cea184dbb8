/*
 * Lets a caller visit records in the same way whether they lie in a table or in a string of packed
 * records. schoolList() builds the packed kind: a map sorted by code keeps one record for each
 * school, and these are then laid end to end. Of its scratch tables, one gets each row 01 met and
 * the other the distinct schools.
 */
#include "progs/sum/source_records.h"

#include <map>

#include "store/gbk.h"
#include "store/transaction.h"

namespace morvel::sum {

using store::Field;
using store::RecordView;
using store::Schema;

// schema_ is declared before table_ and so initialised first, while `table` has not yet been moved
// from.
SourceRecords::SourceRecords(store::Table table) : schema_(table.schema()), table_(std::move(table)) {}

SourceRecords SourceRecords::schoolList(store::Store& store, const std::vector<store::Table>& tables) {
    // `tables` may not be empty, and its first table settles the fields of the list.
    const Schema& first = tables.front().schema();
    std::vector<Field> texts = first.fields();
    std::erase_if(texts, [](const Field& field) { return field.isNumber() || field.name == "bhname"; });
    SourceRecords list;
    list.schema_ = Schema(texts, {}, first.label());

    const std::vector<Field> scratch{first.field("xxdm"), first.field("xxmc"), first.field("xz"),
                                     first.field("bh")};
    store::Transaction transaction(store);
    store::TableEdit& firstRows = transaction.create("temp/temp", Schema(scratch, {"xxdm"}));
    std::map<std::string, std::string> schools;  // their records, by code
    for (const store::Table& table : tables) {
        const Field& code = table.field("xxdm");
        const Field& row = table.field("bh");
        store::Record school(list.schema_);
        auto next = schools.begin();  // where the next school belongs, if the table is in code order
        for (const RecordView record : table) {
            if (gbk::trimmed(record.bytes(row)) == "01") {
                school.copyFrom(record);
                firstRows.append(school);
                // A school already in the map is left alone, so its first row 01 wins. A wrong
                // hint costs only time.
                next = std::next(schools.try_emplace(next, std::string(gbk::trimmed(record.bytes(code))),
                                                     school.data(), list.schema_.recordSize()));
            }
        }
    }

    list.list_.reserve(kLead + schools.size() * list.schema_.recordSize());
    // forEach() starts at kLead: with records of 100 bytes they begin at 8, 108 and 208.
    list.list_.assign(kLead, ' ');
    for (const auto& [code, record] : schools) {
        list.list_ += record;
    }
    store::TableEdit& distinct = transaction.create("temp/tempxx", Schema(scratch));
    list.forEach([&](const RecordView& school) { distinct.append(school); });
    transaction.commit();
    return list;
}

}  // namespace morvel::sum
