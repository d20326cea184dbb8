#include "progs/sum/source_records.h"

#include <algorithm>

#include "store/gbk.h"
#include "store/transaction.h"

namespace morvel::sum {
namespace {

using store::Field;
using store::RecordView;
using store::Schema;

struct FirstRow {
    std::string_view school;
    RecordView record;
};

std::vector<FirstRow> firstRows(const std::vector<store::Table>& tables) {
    std::vector<FirstRow> rows;
    for (const store::Table& table : tables) {
        const Field& school = table.field("xxdm");
        const Field& row = table.field("bh");
        for (const RecordView record : table) {
            if (gbk::trimmed(record.bytes(row)) == "01") {
                rows.push_back({gbk::trimmed(record.bytes(school)), record});
            }
        }
    }
    return rows;
}

void writeScratch(store::TableEdit& table, const std::vector<FirstRow>& rows) {
    for (const FirstRow& row : rows) {
        table.append(row.record);
    }
}

}  // namespace

SourceRecords::SourceRecords(store::Table table) : tables_{std::move(table)}, schema_(tables_[0].schema()) {}

SourceRecords SourceRecords::schoolList(store::Store& store, std::vector<store::Table> tables) {
    const Schema first = tables.front().schema();
    const std::vector<Field> scratch{first.field("xxdm"), first.field("xxmc"), first.field("xz"),
                                     first.field("bh")};
    store::Transaction transaction(store);
    std::vector<FirstRow> rows = firstRows(tables);
    writeScratch(transaction.create("temp/temp", Schema(scratch, {"xxdm"})), rows);
    std::ranges::stable_sort(rows, {}, &FirstRow::school);
    rows.erase(std::ranges::unique(rows, {}, &FirstRow::school).begin(), rows.end());
    writeScratch(transaction.create("temp/tempxx", Schema(scratch)), rows);
    transaction.commit();

    std::vector<Field> texts = first.fields();
    std::erase_if(texts, [](const Field& field) { return field.isNumber(); });
    SourceRecords list;
    list.isList_ = true;
    list.schema_ = Schema(texts, {}, first.label());
    list.tables_ = std::move(tables);
    for (const FirstRow& row : rows) {
        list.schools_.push_back(row.record);
    }
    return list;
}

}  // namespace morvel::sum
