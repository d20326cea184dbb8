/*
 * Answers questions about table rows from one Table, opened in the constructor and searched by a
 * table's catalogue name.
 */
#include "survey/catalogue.h"

#include "survey/shared_tables.h"

namespace morvel::survey {

Catalogue::Catalogue(store::Store& store) : rows_(store.open(sharedPath("bhxxj"))) {}

QStringList Catalogue::rowNames(const TableDef& table) const {
    // The record count sets how many codes are asked for, at most kLargest; each name is then
    // looked up by code, so stored order does not matter.
    const std::size_t count = std::min<std::size_t>(rows_.find(table.catalogue).size(), NumberSet::kLargest);
    QStringList names;
    for (std::size_t row = 1; row <= count; ++row) {
        names << rowName(table, rowCode(static_cast<int>(row)));
    }
    return names;
}

QString Catalogue::rowName(const TableDef& table, const QString& rowCode) const {
    // If several records share a code, the first one found wins.
    for (const store::RecordView row : rows_.find(table.catalogue)) {
        if (row.text("bh") == rowCode) {
            return row.text("bhname");
        }
    }
    return {};
}

TableList Catalogue::tables(const Kind& kind, Family family) const {
    TableList listed;
    for (const TableDef* table : tablesOf(kind, family)) {
        // The name is padded to six characters because the row code follows it in the key: "pxj31"
        // is sought as "pxj31 01".
        if (!rows_.withPrefix((table->catalogue.leftJustified(6) + "01").toStdString()).empty()) {
            listed.push_back(table);
        }
    }
    return listed;
}

}  // namespace morvel::survey
