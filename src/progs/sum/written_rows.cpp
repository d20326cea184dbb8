/*
 * Remembers a digest of the rows written for each table and unit. wrote() compares against the
 * stored table alone; note() and forget() gather changes in memory, which it does not see, and
 * save() merges them into the stored entries.
 */
#include "progs/sum/written_rows.h"

#include "survey/shared_tables.h"

namespace morvel::sum {
namespace {

QString keyOf(const survey::TableDef& table, const QString& unit) {
    return survey::gradedKey(table.code, unit);
}

}  // namespace

// The first byte is the deletion mark, so a record of 100 bytes adds its last 99. The order of the
// calls counts too.
void RowsDigest::add(const store::RecordView& row) {
    hash_.addData(QByteArrayView(row.data() + 1, row.schema().recordSize() - 1));
}

QString RowsDigest::result() const {
    // Half of the 64 hex digits of SHA-256. With another length no digest stored earlier would
    // match.
    return QString::fromLatin1(hash_.result().toHex().left(32));
}

// A lost table is made anew, empty: then no row is known to be the run's own, and none is removed.
WrittenRows::WrittenRows(store::Store& store)
    : table_(survey::openShared(store, survey::sharedPath(survey::kGradedTable))) {}

bool WrittenRows::wrote(const survey::TableDef& table, const QString& unit, const RowsDigest& rows) const {
    const store::RecordList found = table_.find(keyOf(table, unit));
    return !found.empty() && found.front().text("rows") == rows.result();
}

void WrittenRows::note(const survey::TableDef& table, const QString& unit, const RowsDigest& rows) {
    changes_[keyOf(table, unit)] = rows.result();
}

void WrittenRows::forget(const survey::TableDef& table, const QString& unit) {
    // An empty value tells save() to erase the entry; a key that is absent here leaves the stored
    // entry alone.
    changes_[keyOf(table, unit)] = std::nullopt;
}

void WrittenRows::save(store::Transaction& transaction) const {
    if (changes_.empty()) {
        return;
    }
    std::map<QString, QString> digests;
    for (const store::RecordView record : table_) {
        digests.emplace(record.text("unit"), record.text("rows"));
    }
    for (const auto& [key, digest] : changes_) {
        if (digest) {
            digests[key] = *digest;
        } else {
            digests.erase(key);
        }
    }
    // The table is written anew, so the unchanged entries have to be appended along with the
    // changed ones.
    store::TableEdit& edit = transaction.rewrite(survey::sharedPath(survey::kGradedTable));
    store::Record record(table_.schema());
    for (const auto& [key, digest] : digests) {
        record.setText("unit", key);
        record.setText("rows", digest);
        edit.append(record);
    }
}

}  // namespace morvel::sum
