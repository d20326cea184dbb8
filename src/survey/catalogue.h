// The row catalogue bhxxj. It is written from the definitions at the first start and read from its file
// afterwards.
#pragma once

#include <QStringList>

#include "store/store.h"
#include "survey/definitions.h"

namespace morvel::survey {

class Catalogue {
public:
    explicit Catalogue(store::Store& store);

    // One name for each of the table's catalogue records: the k-th is that of row code k, blank if none has
    // it.
    QStringList rowNames(const TableDef& table) const;

    // Blank when the catalogue lacks the row.
    QString rowName(const TableDef& table, const QString& rowCode) const;

    // The family's tables that have a row "01": those that a push or a deletion reaches.
    TableList tables(const Kind& kind, Family family) const;

private:
    store::Table rows_;
};

}  // namespace morvel::survey
