/*
 * Adds the number columns of a record to the grid row that its bh code names, with the fields
 * looked up once in the constructor instead of by name for each record.
 */
#include "progs/sum/row_adder.h"

#include "progs/sum/lines.h"
#include "store/gbk.h"
#include "survey/table_def.h"

namespace morvel::sum {

RowAdder::RowAdder(Run& run, const survey::TableDef& definition, const store::Table& table)
    : run_(run),
      definition_(definition),
      row_(table.field("bh")),
      columns_(definition.columnFields(table.schema())) {}

bool RowAdder::isLeftover(const store::RecordView& record) const {
    return gbk::trimmed(record.bytes(row_)).empty();
}

void RowAdder::add(const store::RecordView& record, Grid& sums) const {
    const int row = codeValue(record.bytes(row_));
    // A code outside the grid drops the whole record: with 20 rows, 21 adds to no column.
    if (row < 1 || row > sums.rows()) {
        run_.say(lines::badRow(definition_.code.toUpper(), definition_.hasSchools(),
                               record.text(definition_.codeField()), record.text(row_)));
        return;
    }
    // Grid columns count from 1 and columns_ from 0, so the grid may not be wider than the
    // definition.
    for (int column = 1; column <= sums.columns(); ++column) {
        sums.at(row, column) += record.number(columns_[column - 1]);
    }
}

}  // namespace morvel::sum
