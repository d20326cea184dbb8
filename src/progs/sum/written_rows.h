// What the graded aggregation last wrote of each unit into each county table, kept as a digest of the unit's
// rows. A later run can so tell its own rows from those that came from elsewhere or were changed since, and
// removes only its own when their unit has no school any more.
//
//     WrittenRows written(store);
//     if (written.wrote(table, unit, digestOfItsRows)) remove(unit), written.forget(table, unit);
//     written.note(table, area, digestOfWhatWasWritten);
//     written.save(transaction);
#pragma once

#include <QCryptographicHash>
#include <QString>
#include <map>
#include <optional>

#include "store/transaction.h"
#include "survey/table_def.h"

namespace morvel::sum {

// The bytes of a unit's rows in their order, the deletion marks left out.
class RowsDigest {
public:
    void add(const store::RecordView& row);
    QString result() const;

private:
    QCryptographicHash hash_{QCryptographicHash::Sha256};
};

class WrittenRows {
public:
    explicit WrittenRows(store::Store& store);

    bool wrote(const survey::TableDef& table, const QString& unit, const RowsDigest& rows) const;
    void note(const survey::TableDef& table, const QString& unit, const RowsDigest& rows);
    void forget(const survey::TableDef& table, const QString& unit);
    // Writes the table anew, once for all the changes.
    void save(store::Transaction& transaction) const;

private:
    store::Table table_;
    std::map<QString, std::optional<QString>>
        changes_;  // by key: the new digest, or none for a forgotten one
};

}  // namespace morvel::sum
